// Switching the screen's resolution for a test, and reading PNG resources.
#pragma once

#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"

#include <winres.h>

#include <cstdint>
#include <string>

namespace icontest {

// Puts the screen at a resolution for the scope of a test; the kept
// resolutions are forgotten on the way in and out.
class ScreenDpi {
public:
    explicit ScreenDpi(int dpi, int width = 480, int height = 640) : m_old(pl::gdi::GetScreenMetrics())
    {
        pl::gdi::SetScreenMetrics({width, height, dpi, dpi});
        ResetScreenResolutionForTests();
    }
    ~ScreenDpi()
    {
        pl::gdi::SetScreenMetrics(m_old);
        ResetScreenResolutionForTests();
    }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    pl::gdi::ScreenMetrics m_old;
};

// The bytes of a "PNG" resource; empty when there is none.
inline std::string PngResource(UINT id)
{
    HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"PNG");
    if (!info)
        return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, info)));
    return data ? std::string(data, SizeofResource(nullptr, info)) : std::string();
}

// Width and height from a PNG's header; false when it is not a PNG.
inline bool PngSize(const std::string& png, int& width, int& height)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (png.size() < 24 || png.compare(0, 8, std::string(kSignature, 8)) != 0 || png.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t at) {
        return int(uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                   uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3])));
    };
    width = be32(16);
    height = be32(20);
    return true;
}

}  // namespace icontest
