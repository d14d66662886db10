// The tables the resource compiler (tools/rc, qvrc) generates from the resource
// script, and the platform's resource functions read. This header is the whole
// contract between the two; it is plain C so that the generated file needs nothing
// else. Bump QVX_RES_ABI when the layout changes.
#pragma once

#include <stdint.h>
#include <wchar.h>

#define QVX_RES_ABI 1

#ifdef __cplusplus
extern "C" {
#endif

// One resource. A type or name is an ordinal (the *_id field, with the *_name field
// null) or an upper-case name. `data` is never null; it holds `size` bytes in the
// platform's binary form (UTF-16LE texts, DWORD-aligned templates) and is aligned
// to eight bytes.
struct qvx_res_entry {
    const wchar_t* type_name;
    const wchar_t* name;
    const unsigned char* data;
    uint32_t size;
    uint16_t type_id;
    uint16_t name_id;
    uint16_t lang;
};

// The string table once more, as zero-terminated wide texts, so that LoadStringW can
// hand out a pointer to a text without converting it. Sorted by id, then language.
struct qvx_res_string {
    const wchar_t* text;
    uint32_t length;  // in wide characters, without the terminating zero
    uint16_t id;
    uint16_t lang;
};

struct qvx_res_module {
    uint32_t abi;  // QVX_RES_ABI
    uint32_t entry_count;
    const struct qvx_res_entry* entries;  // sorted: ordinal types first, then names
    uint32_t string_count;
    const struct qvx_res_string* strings;
};

#ifdef __cplusplus
}
#endif
