// GetFileVersionInfoSizeW, GetFileVersionInfoW, VerQueryValueW over the program's
// VS_VERSIONINFO block (built by qvrc from the script's VERSIONINFO).
//
// The block keeps the platform's layout, texts in UTF-16. WCHAR is wider here, so a
// text value cannot be handed out as a pointer into the block: each text is
// converted once and kept in a table for the whole run (the "wide view"), filled
// when GetFileVersionInfoW copies the block and completed by VerQueryValueW for
// blocks that did not come from it. Pointers into that table stay valid to the end.
#include "res/detail/module.h"
#include "winres.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

// The files area defines it; when it is not linked no file is the program's own.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) __attribute__((weak));

namespace {

constexpr uint16_t kVsVersionInfo = 1;

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

size_t Align4(size_t v)
{
    return (v + 3) & ~size_t{3};
}

wchar_t Fold(wchar_t c)
{
    if (c == L'/')
        return L'\\';
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool IsProgramFile(LPCWSTR name)
{
    if (!name || !*name || !GetModuleFileNameW)
        return false;
    wchar_t own[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return false;
    const wchar_t* a = name;
    const wchar_t* b = own;
    for (; *a && *b; ++a, ++b)
        if (Fold(*a) != Fold(*b))
            return false;
    return *a == 0 && *b == 0;
}

const qvx_res_entry* VersionEntry()
{
    return pl::res::FindEntry(pl::res::CurrentModule(), RT_VERSION, MAKEINTRESOURCEW(kVsVersionInfo));
}

// The wide view: every text value converted once and kept.
const wchar_t* Intern(std::wstring text)
{
    static std::mutex lock;
    static std::set<std::wstring, std::less<>> texts;
    std::lock_guard<std::mutex> guard(lock);
    return texts.insert(std::move(text)).first->c_str();
}

// One node of the block: wLength, wValueLength, wType, the key, the value, children.
struct Node {
    size_t start = 0;
    size_t end = 0;  // start + wLength
    uint16_t valueLength = 0;
    uint16_t type = 0;
    size_t keyOffset = 0;
    size_t keyUnits = 0;
    size_t valueOffset = 0;
    size_t valueBytes = 0;
    size_t childrenOffset = 0;
};

// Reads the node at `at`, which must lie within [0, limit). False when the node is
// malformed; nothing is read outside the limit.
bool ReadNode(const uint8_t* b, size_t at, size_t limit, Node& n)
{
    if (at + 6 > limit)
        return false;
    size_t length = Le16(b + at);
    if (length < 6 || at + length > limit)
        return false;
    n.start = at;
    n.end = at + length;
    n.valueLength = Le16(b + at + 2);
    n.type = Le16(b + at + 4);
    n.keyOffset = at + 6;
    size_t p = n.keyOffset;
    for (;;) {
        if (p + 2 > n.end)
            return false;
        if (Le16(b + p) == 0)
            break;
        p += 2;
    }
    n.keyUnits = (p - n.keyOffset) / 2;
    n.valueOffset = Align4(p + 2);
    n.valueBytes = n.type == 1 ? size_t{n.valueLength} * 2 : n.valueLength;
    if (n.valueOffset > n.end)
        n.valueOffset = n.end;
    if (n.valueOffset + n.valueBytes > n.end)
        n.valueBytes = n.end - n.valueOffset;  // a text counted past its node: keep what is there
    n.childrenOffset = Align4(n.valueOffset + n.valueBytes);
    return true;
}

bool KeyEquals(const uint8_t* b, const Node& n, std::wstring_view key)
{
    if (n.keyUnits != key.size())
        return false;
    for (size_t i = 0; i < n.keyUnits; ++i) {
        wchar_t c = static_cast<wchar_t>(Le16(b + n.keyOffset + 2 * i));
        if (Fold(c) != Fold(key[i]))
            return false;
    }
    return true;
}

// The node's text value, UTF-16 decoded, up to its first zero.
std::wstring TextValue(const uint8_t* b, const Node& n)
{
    std::wstring out;
    size_t units = n.valueBytes / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = Le16(b + n.valueOffset + 2 * i);
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            uint32_t lo = Le16(b + n.valueOffset + 2 * (i + 1));
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD;
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

// Calls `visit` for each child of `parent`; stops at the first malformed child.
template <class Visit>
void ForEachChild(const uint8_t* b, const Node& parent, Visit&& visit)
{
    size_t at = parent.childrenOffset;
    while (at + 6 <= parent.end) {
        Node child;
        if (!ReadNode(b, at, parent.end, child))
            return;
        if (!visit(child))
            return;
        at = Align4(child.end);
    }
}

void InternAll(const uint8_t* b, const Node& n, int depth)
{
    if (depth > 16)
        return;
    if (n.type == 1 && n.valueBytes > 0)
        Intern(TextValue(b, n));
    ForEachChild(b, n, [&](const Node& child) {
        InternAll(b, child, depth + 1);
        return true;
    });
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle)
{
    if (lpdwHandle)
        *lpdwHandle = 0;
    if (!IsProgramFile(lptstrFilename)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    const qvx_res_entry* e = VersionEntry();
    if (!e) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return e->size;
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData)
{
    if (!IsProgramFile(lptstrFilename)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    if (!lpData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const qvx_res_entry* e = VersionEntry();
    if (!e) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    Node root;
    if (ReadNode(e->data, 0, e->size, root))
        InternAll(e->data, root, 0);
    size_t n = dwLen < e->size ? dwLen : e->size;
    std::memcpy(lpData, e->data, n);
    if (n < e->size && n >= 2) {
        // A cut block says how much it holds, so that no reader goes past the buffer.
        auto* out = static_cast<uint8_t*>(lpData);
        uint16_t length = Le16(out);
        if (length > n) {
            out[0] = static_cast<uint8_t>(n & 0xFF);
            out[1] = static_cast<uint8_t>((n >> 8) & 0xFF);
        }
    }
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen)
{
    if (lplpBuffer)
        *lplpBuffer = nullptr;
    if (puLen)
        *puLen = 0;
    if (!pBlock || !lpSubBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* b = static_cast<const uint8_t*>(pBlock);
    Node node;
    if (!ReadNode(b, 0, Le16(b), node)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::wstring_view path(lpSubBlock);
    size_t pos = 0;
    while (pos < path.size()) {
        size_t next = path.find(L'\\', pos);
        if (next == std::wstring_view::npos)
            next = path.size();
        std::wstring_view key = path.substr(pos, next - pos);
        pos = next + 1;
        if (key.empty())
            continue;
        bool found = false;
        Node match;
        ForEachChild(b, node, [&](const Node& child) {
            if (KeyEquals(b, child, key)) {
                match = child;
                found = true;
                return false;
            }
            return true;
        });
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        node = match;
    }
    if (node.type == 1) {
        *lplpBuffer = const_cast<wchar_t*>(Intern(TextValue(b, node)));
        if (puLen)
            *puLen = static_cast<UINT>(node.valueBytes / 2);
    } else {
        *lplpBuffer = const_cast<uint8_t*>(b + node.valueOffset);
        if (puLen)
            *puLen = static_cast<UINT>(node.valueBytes);
    }
    return TRUE;
}
