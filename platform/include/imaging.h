// The imaging component: decodes PNG images from memory and draws them onto
// device contexts, blending by their alpha channel.
//
//     IImagingFactory* factory;  // CoCreateInstance(CLSID_ImagingFactory, NULL,
//                                //   CLSCTX_INPROC_SERVER, IID_IImagingFactory, (void**)&factory)
//     IImage* image;
//     factory->CreateImageFromBuffer(bytes, size, BufferDisposalFlagNone, &image);
//     image->Draw(hdc, &dst, NULL);
//     image->Release();
#pragma once

#include "objbase.h"
#include "wingdi.h"

// {327ABDA8-072B-11D3-9D7B-0000F81EF32E}
inline constexpr CLSID CLSID_ImagingFactory = {0x327ABDA8, 0x072B, 0x11D3,
                                               {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {327ABDA7-072B-11D3-9D7B-0000F81EF32E}
inline constexpr IID IID_IImagingFactory = {0x327ABDA7, 0x072B, 0x11D3,
                                            {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {8D4F3B2A-6E51-4C07-A9D3-1F0B5C7E2A64}
inline constexpr IID IID_IImage = {0x8D4F3B2A, 0x6E51, 0x4C07, {0xA9, 0xD3, 0x1F, 0x0B, 0x5C, 0x7E, 0x2A, 0x64}};

// Who frees the buffer handed to CreateImageFromBuffer. Images are decoded at
// once, so only BufferDisposalFlagNone (the caller keeps and frees it, at any
// time after the call) is accepted.
enum BufferDisposalFlag {
    BufferDisposalFlagNone = 0,
    BufferDisposalFlagGlobalFree = 1,
    BufferDisposalFlagCoTaskMemFree = 2,
    BufferDisposalFlagUnmapView = 3,
};

typedef INT PixelFormat;
#define PixelFormat32bppARGB ((PixelFormat)0x0026200A)

#define ImageFlagsNone 0x00000000u
#define ImageFlagsHasAlpha 0x00000002u
#define ImageFlagsColorSpaceRGB 0x00000010u
#define ImageFlagsCaching 0x00020000u

struct ImageInfo {
    GUID RawDataFormat;  // zero
    ::PixelFormat PixelFormat;
    UINT Width;   // pixels
    UINT Height;  // pixels
    UINT TileWidth;
    UINT TileHeight;
    double Xdpi;
    double Ydpi;
    UINT Flags;
};

struct IImage : IUnknown {
    STDMETHOD(GetImageInfo)(ImageInfo* imageInfo) = 0;
    // Flags are kept and reported; decoded images are always cached.
    STDMETHOD(SetImageFlags)(UINT flags) = 0;
    // Draws the image (or srcRect of it, in image pixels) scaled into dstRect
    // (logical units) by nearest pixel centres, blended by its alpha, through
    // the DC's clip. An empty dstRect draws nothing.
    STDMETHOD(Draw)(HDC hdc, const RECT* dstRect, const RECT* srcRect) = 0;

protected:
    ~IImage() = default;
};

struct IImagingFactory : IUnknown {
    // E_INVALIDARG for bytes that are not a PNG image (or one larger than
    // 8192 x 8192), E_POINTER for missing arguments.
    STDMETHOD(CreateImageFromBuffer)(const void* buffer, UINT size, BufferDisposalFlag disposalFlag,
                                     IImage** image) = 0;

protected:
    ~IImagingFactory() = default;
};
