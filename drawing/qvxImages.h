// Draws the program's PNG resources through the platform's imaging component.
// One object, g_Images, a global of the program: it starts the component for
// the thread that constructs it (the user-interface thread) and owns the
// process-wide imaging factory g_pImagingFactory.
#pragma once

#include <imaging.h>
#include <windows.h>

class qvxImages {
public:
    // Initialises the component for this thread and creates the factory; a
    // failure leaves g_pImagingFactory null, and every draw then does nothing.
    qvxImages();
    // Releases the factory and ends the component for the thread.
    virtual ~qvxImages();

    qvxImages(const qvxImages&) = delete;
    qvxImages& operator=(const qvxImages&) = delete;

    // Draws resource nID of type lpType (the program passes L"PNG") with its
    // top-left corner at the rectangle's, at the image's own size; with bStretch
    // scaled into the whole rectangle. The image is decoded from the resource on
    // every call. Returns 1 when the resource or the factory is missing (nothing
    // drawn), else the result of the imaging calls (S_OK when drawn).
    HRESULT DrawResource(HDC hdc, UINT nID, LPCWSTR lpType, LPCRECT pRect, BOOL bStretch = FALSE);
};

extern IImagingFactory* g_pImagingFactory;
extern qvxImages g_Images;
