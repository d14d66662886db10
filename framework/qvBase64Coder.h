// Base64 coder (RFC 4648 alphabet) with reusable buffers, and the loader of the
// string-table texts that are kept base64-encoded twice.
#pragma once

#include <afxstr.h>
#include <windows.h>

extern const char BASE64_ALPHABET[65];

class qvBase64Coder {
public:
    qvBase64Coder();
    virtual ~qvBase64Coder();

    qvBase64Coder(const qvBase64Coder&) = delete;
    qvBase64Coder& operator=(const qvBase64Coder&) = delete;

    virtual void EncodeText(LPCWSTR text);
    virtual void EncodeBytes(const BYTE* bytes, DWORD count);
    virtual void DecodeText(LPCWSTR text);
    virtual void DecodeBytes(const BYTE* text, DWORD count);
    virtual CString GetDecodedText() const;
    virtual CString GetEncodedText() const;

    // Loads string-table entry `id` and decodes it twice; empty when there is no such entry.
    static CString LoadEncodedString(UINT id);

    const BYTE* GetDecoded() const { return m_pDecoded; }
    DWORD GetDecodedLength() const { return m_nDecodedLength; }
    const BYTE* GetEncoded() const { return m_pEncoded; }
    DWORD GetEncodedLength() const { return m_nEncodedLength; }

protected:
    virtual void ReserveEncoded(DWORD n);
    virtual void ReserveDecoded(DWORD n);
    virtual void SetEncodedInput(const BYTE* bytes, DWORD count);
    virtual void SetDecodedInput(const BYTE* bytes, DWORD count);
    virtual void EncodeQuantum(const BYTE* group, int count, BYTE* out);
    virtual int DecodeQuantum(const BYTE* sextets, BYTE* out);
    virtual void SplitSextets(const BYTE* bytes, BYTE* sextets);
    virtual void JoinSextets(const BYTE* sextets, BYTE* bytes);
    virtual bool IsSpace(BYTE b) const;

    BYTE* m_pDecoded;
    BYTE* m_pEncoded;
    DWORD m_nDecodedCapacity;
    DWORD m_nEncodedCapacity;
    DWORD m_nDecodedLength;
    DWORD m_nEncodedLength;
    char m_conversion[1000];
};
