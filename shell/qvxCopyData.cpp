// The record of a second start's command line.
#include "shell/qvxCopyData.h"

#include "framework/qvUtils.h"

#include <cwchar>

// Encodes the text as UTF-16LE units including its terminating zero; a null pointer is taken as
// empty text, so that record is just the two zero bytes.
std::string CopyDataFromText(LPCWSTR pszText)
{
    std::string bytes;
    const WCHAR* text = pszText ? pszText : L"";
    AppendUtf16LE(bytes, text, wcslen(text) + 1);  // with its terminating zero
    return bytes;
}

CString TextFromCopyData(const COPYDATASTRUCT* pRecord)
{
    // Fewer than two bytes cannot hold one unit; an odd byte count drops its last byte, so cbData
    // 5 gives two units.
    if (!pRecord || !pRecord->lpData || pRecord->cbData < 2)
        return CString();
    const auto* data = static_cast<const unsigned char*>(pRecord->lpData);
    const size_t units = pRecord->cbData / 2;
    std::wstring text;
    for (size_t i = 0; i < units; ++i) {
        unsigned u = data[2 * i] | (data[2 * i + 1] << 8);
        if (u == 0)
            return text.size() <= QVX_MAX_COPYDATA_CHARS ? CString(text.c_str()) : CString();
        if (text.size() >= QVX_MAX_COPYDATA_CHARS)
            return CString();
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const unsigned low = data[2 * i + 2] | (data[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                // A high surrogate not followed by a low one becomes U+FFFD, and the unit after it
                // is then read on its own at the next pass.
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        text += static_cast<wchar_t>(u);
    }
    // No terminator within the record.
    return CString();
}
