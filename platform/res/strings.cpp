// LoadStringW over the wide copy of the string table that qvrc generates beside the
// RT_STRING blocks.
#include "res/detail/module.h"
#include "winres.h"

#include <algorithm>

namespace {

const qvx_res_string* FindString(const qvx_res_module* m, UINT id)
{
    if (!m || id > 0xFFFF || m->string_count == 0)
        return nullptr;
    const qvx_res_string* first = m->strings;
    const qvx_res_string* last = m->strings + m->string_count;
    const qvx_res_string* it =
        std::lower_bound(first, last, id, [](const qvx_res_string& s, UINT v) { return s.id < v; });
    return (it != last && it->id == id) ? it : nullptr;
}

}  // namespace

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    if (!pl::res::CheckModule(hInstance))
        return 0;
    if (lpBuffer == nullptr || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const qvx_res_string* s = FindString(pl::res::CurrentModule(), uID);
    if (cchBufferMax == 0) {
        // The caller gets the text itself; lpBuffer is really a pointer to a pointer.
        *reinterpret_cast<const wchar_t**>(lpBuffer) = s ? s->text : nullptr;
        if (!s) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        return static_cast<int>(s->length);
    }
    if (!s) {
        lpBuffer[0] = L'\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    size_t n = std::min<size_t>(s->length, static_cast<size_t>(cchBufferMax) - 1);
    std::copy(s->text, s->text + n, lpBuffer);
    lpBuffer[n] = L'\0';
    return static_cast<int>(n);
}
