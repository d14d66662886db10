// Loads archive strings and numbers from arbitrary bytes until the data ends or
// is refused, then stores what was read and checks it loads back the same.
#include "afx.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> input(data, data + size);
    std::vector<CString> strings;
    try {
        CMemFile file(input.data(), static_cast<UINT>(input.size()));
        CArchive ar(&file, CArchive::load, 64);
        for (;;) {
            CString s;
            ar >> s;
            strings.push_back(s);
            DWORD n;
            ar >> n;
        }
    } catch (CException* e) {
        e->Delete();
    }

    CMemFile out;
    {
        CArchive ar(&out, CArchive::store, 64);
        for (const CString& s : strings)
            ar << s;
        ar.Close();
    }
    const auto len = static_cast<UINT>(out.GetLength());
    BYTE* bytes = out.Detach();
    CMemFile back(bytes, len);
    CArchive ar(&back, CArchive::load, 64);
    for (const CString& s : strings) {
        CString t;
        ar >> t;
        if (t != s)
            std::abort();
    }
    std::free(bytes);
    return 0;
}
