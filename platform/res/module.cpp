// GetModuleHandleW, FindResourceW, LoadResource, SizeofResource, LockResource,
// FreeResource.
#include "res/detail/module.h"
#include "winres.h"

#include <atomic>
#include <cwctype>

extern "C" {
// Defined by the generated tables of qvxres when the program links them.
extern const qvx_res_module qvx_resource_module __attribute__((weak));
}

namespace pl::res {

namespace {

// When not null, this takes precedence over the linked tables in CurrentModule;
// UseModuleForTesting stores it with release ordering and CurrentModule loads it with acquire
// ordering.
std::atomic<const qvx_res_module*> g_testModule{nullptr};
// Only the address of this variable is used, as the HMODULE that ProgramModule returns; its value
// is never read.
int g_programModuleTag;

wchar_t Upper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// A type or name argument: an ordinal, "#123", or a name.
struct Key {
    bool isId = false;
    uint16_t id = 0;
    LPCWSTR name = nullptr;
};

// Worked cases: an ordinal 5 gives id 5, and "#123" gives id 123. "#", "#12a" and "#70000" are
// rejected. A name is kept as the caller's pointer, so that string must outlive the Key.
bool ParseKey(LPCWSTR p, Key& key)
{
    if (!p)
        return false;
    if (IS_INTRESOURCE(p)) {
        key.isId = true;
        key.id = static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(p));
        return true;
    }
    if (p[0] == L'#') {
        uint32_t v = 0;
        const wchar_t* q = p + 1;
        if (!*q)
            return false;
        for (; *q; ++q) {
            if (*q < L'0' || *q > L'9')
                return false;
            v = v * 10 + static_cast<uint32_t>(*q - L'0');
            // Checking after each digit keeps v far below the uint32_t limit, so an arbitrarily
            // long run of digits cannot wrap around.
            if (v > 0xFFFF)
                return false;
        }
        key.isId = true;
        key.id = static_cast<uint16_t>(v);
        return true;
    }
    key.name = p;
    return true;
}

// An ordinal key matches only ordinal entries, and a named key matches only named entries. Names
// compare case-insensitively for ASCII letters only, so "dialog" matches "DIALOG" but not
// "DIALOGX".
bool Matches(const Key& key, const wchar_t* entryName, uint16_t entryId)
{
    if (key.isId)
        return entryName == nullptr && entryId == key.id;
    if (entryName == nullptr)
        return false;
    const wchar_t* a = key.name;
    const wchar_t* b = entryName;
    for (; *a && *b; ++a, ++b)
        if (Upper(*a) != Upper(*b))
            return false;
    return *a == 0 && *b == 0;
}

// The entry an HRSRC names, checked against the tables in use.
const qvx_res_entry* EntryOf(HRSRC h)
{
    const qvx_res_module* m = CurrentModule();
    if (!m || !h || m->entry_count == 0)
        return nullptr;
    // A handle is accepted only if it points exactly at an entry of the tables in use now. A
    // pointer into the middle of an entry fails the modulo check, and a handle taken from other
    // tables fails the range check.
    auto p = reinterpret_cast<uintptr_t>(h);
    auto first = reinterpret_cast<uintptr_t>(m->entries);
    auto end = reinterpret_cast<uintptr_t>(m->entries + m->entry_count);
    if (p < first || p >= end || (p - first) % sizeof(qvx_res_entry) != 0)
        return nullptr;
    return m->entries + (p - first) / sizeof(qvx_res_entry);
}

}  // namespace

const qvx_res_module* CurrentModule()
{
    if (const qvx_res_module* m = g_testModule.load(std::memory_order_acquire))
        return m;
    // The symbol is weak, so its address is null when the generated tables are not linked. Tables
    // with a different ABI number are treated as absent.
    const qvx_res_module* linked = &qvx_resource_module;
    if (linked && linked->abi == QVX_RES_ABI)
        return linked;
    return nullptr;
}

void UseModuleForTesting(const qvx_res_module* module)
{
    g_testModule.store(module, std::memory_order_release);
}

HMODULE ProgramModule()
{
    return reinterpret_cast<HMODULE>(&g_programModuleTag);
}

bool CheckModule(HMODULE module)
{
    // A null handle and the program's own handle both mean the program; any other handle fails.
    if (module == nullptr || module == ProgramModule())
        return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

const qvx_res_entry* FindEntry(const qvx_res_module* module, LPCWSTR type, LPCWSTR name)
{
    Key t, n;
    // The keys are parsed before the module is checked, so a malformed key reports its own error
    // even when there are no tables.
    if (!ParseKey(type, t)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!ParseKey(name, n)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!module) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    bool typeFound = false;
    // This is a linear scan in which the first entry matching both type and name wins; lang is not
    // compared. typeFound lets the failure code tell a missing type apart from a missing name
    // within a known type.
    for (uint32_t i = 0; i < module->entry_count; ++i) {
        const qvx_res_entry& e = module->entries[i];
        if (!Matches(t, e.type_name, e.type_id))
            continue;
        typeFound = true;
        if (Matches(n, e.name, e.name_id))
            return &e;
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

}  // namespace pl::res

HMODULE GetModuleHandleW(LPCWSTR lpModuleName)
{
    // Only a null name is resolved; every other module name fails.
    if (lpModuleName == nullptr)
        return pl::res::ProgramModule();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType)
{
    if (!pl::res::CheckModule(hModule))
        return nullptr;
    const qvx_res_entry* e = pl::res::FindEntry(pl::res::CurrentModule(), lpType, lpName);
    return reinterpret_cast<HRSRC>(const_cast<qvx_res_entry*>(e));
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    if (!pl::res::CheckModule(hModule))
        return nullptr;
    const qvx_res_entry* e = pl::res::EntryOf(hResInfo);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The HGLOBAL is the entry's data pointer itself, which is why LockResource returns it
    // unchanged and FreeResource does nothing except return FALSE.
    return const_cast<unsigned char*>(e->data);
}

LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    if (!pl::res::CheckModule(hModule))
        return 0;
    const qvx_res_entry* e = pl::res::EntryOf(hResInfo);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return e->size;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}
