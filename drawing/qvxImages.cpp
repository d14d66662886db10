/*
 * Holds the process-wide imaging factory and draws PNG resources with it. The constructor creates
 * the factory, and the destructor releases it before ending COM on the thread, so draws work only
 * between the two. DrawResource copies the resource bytes into a buffer, has the factory decode
 * them into an image, and draws that image either at its own size or stretched.
 */
#include "drawing/qvxImages.h"

#include <winres.h>

#include <cstring>
#include <vector>

IImagingFactory* g_pImagingFactory = nullptr;

qvxImages::qvxImages()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    void* factory = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                   &factory)))
        g_pImagingFactory = static_cast<IImagingFactory*>(factory);
}

qvxImages::~qvxImages()
{
    if (g_pImagingFactory) {
        g_pImagingFactory->Release();
        g_pImagingFactory = nullptr;
    }
    CoUninitialize();
}

HRESULT qvxImages::DrawResource(HDC hdc, UINT nID, LPCWSTR lpType, LPCRECT pRect, BOOL bStretch)
{
    HRSRC hInfo = FindResourceW(nullptr, MAKEINTRESOURCEW(nID), lpType);
    HGLOBAL hData = hInfo ? LoadResource(nullptr, hInfo) : nullptr;
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData || !pRect)
        return 1;
    const DWORD dwSize = SizeofResource(nullptr, hInfo);
    // The bytes are copied into a local buffer. BufferDisposalFlagNone leaves freeing the buffer
    // to this function, and the image is released before the buffer goes out of scope.
    std::vector<BYTE> buffer(dwSize);
    if (dwSize)
        std::memcpy(buffer.data(), pData, dwSize);
    if (!g_pImagingFactory)
        return 1;

    IImage* pImage = nullptr;
    HRESULT hr = g_pImagingFactory->CreateImageFromBuffer(buffer.data(), dwSize, BufferDisposalFlagNone, &pImage);
    if (FAILED(hr))
        return hr;
    ImageInfo info{};
    hr = pImage->SetImageFlags(ImageFlagsCaching);
    if (SUCCEEDED(hr))
        hr = pImage->GetImageInfo(&info);
    if (SUCCEEDED(hr)) {
        RECT target = *pRect;
        if (!bStretch) {
            // Without stretching, the target takes the image's size: a 22 by 22 image at (10,10)
            // draws into (10,10)-(32,32).
            target.right = target.left + LONG(info.Width);
            target.bottom = target.top + LONG(info.Height);
        }
        hr = pImage->Draw(hdc, &target, nullptr);
    }
    pImage->Release();
    return hr;
}
