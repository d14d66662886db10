// The file name an address gives: always a plain name (no separators, never
// "." or ".."), never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dialogs/CTorrentURLDlg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CString url;
    for (size_t i = 0; i + 1 < size; i += 2)
        url += static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
    CString name = CTorrentURLDlg::GetFileNameFromUrl(url);
    if (name.IsEmpty() || name.Find(L'\\') >= 0 || name.Find(L'/') >= 0 || name == L"." || name == L"..")
        std::abort();
    UrlUnescapeUtf8(url);
    return 0;
}
