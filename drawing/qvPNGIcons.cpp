/*
 * Picks the PNG resource id for an icon from one of three tables, chosen by the screen's
 * horizontal DPI, and reports the pixel size the image is laid out at. GetIconId chooses the
 * table. Each table method sets the size and calls Lookup, which maps the nominal size 16, 22 or
 * 32 to a column. Lookup returns 0 for any other size and for a type out of range.
 */
#include "drawing/qvPNGIcons.h"

#include "framework/qvScreenMetrics.h"

namespace {

// Resource ids by icon type; columns: nominal 16, 22 and 32 px.
typedef const UINT IconTable[ICON_TYPE_COUNT][3];

// A 0 entry means there is no image of that type and size, and callers receive that 0.
IconTable kStandardDpi = {
    {168, 0, 0}, {0, 204, 150}, {164, 181, 165}, {0, 166, 159}, {0, 161, 162}, {147, 0, 0},
    {148, 0, 0}, {145, 0, 0},   {146, 0, 0},     {151, 0, 0},   {135, 0, 0},   {139, 0, 0},
    {170, 0, 0}, {183, 0, 0},   {193, 0, 0},     {164, 0, 0},   {191, 0, 0},
};

IconTable kHighDpi = {
    {169, 0, 0}, {0, 150, 179}, {181, 165, 152}, {0, 159, 160}, {0, 162, 163}, {131, 0, 0},
    {133, 0, 0}, {140, 0, 0},   {136, 0, 0},     {142, 0, 0},   {205, 0, 0},   {207, 0, 0},
    {171, 0, 0}, {183, 0, 0},   {189, 0, 0},     {181, 0, 0},   {197, 0, 0},
};

// Types 5 and 6 keep the small screens' images here.
IconTable kVeryHighDpi = {
    {167, 0, 0}, {0, 179, 149}, {165, 152, 0}, {0, 160, 0}, {0, 163, 0}, {147, 0, 0},
    {148, 0, 0}, {141, 0, 0},   {137, 0, 0},   {143, 0, 0}, {138, 0, 0}, {206, 0, 0},
    {172, 0, 0}, {182, 0, 0},   {192, 0, 0},   {165, 0, 0}, {190, 0, 0},
};

UINT Lookup(IconTable& table, int nType, int nSize)
{
    if (nType < 0 || nType >= ICON_TYPE_COUNT)
        return 0;
    switch (nSize) {
    case 16: return table[nType][0];
    case 22: return table[nType][1];
    case 32: return table[nType][2];
    default: return 0;
    }
}

void SetPixelSize(int* pnPixelSize, int nSize)
{
    if (pnPixelSize)
        *pnPixelSize = nSize;
}

}  // namespace

qvPNGIcons g_PNGIcons;

UINT qvPNGIcons::GetIconId(int nType, int nSize, int* pnPixelSize)
{
    // The same test as the application's IsHighDpi, on the same kept value.
    const int dpi = GetScreenDpiX();
    // Example: 96 DPI uses the standard table, 120 and 192 the high table, and 193 or more the
    // very high table.
    if (dpi <= 96)
        return GetIconIdStandardDpi(nType, nSize, pnPixelSize);
    if (dpi <= 192)
        return GetIconIdHighDpi(nType, nSize, pnPixelSize);
    return GetIconIdVeryHighDpi(nType, nSize, pnPixelSize);
}

UINT qvPNGIcons::GetIconIdStandardDpi(int nType, int nSize, int* pnPixelSize)
{
    SetPixelSize(pnPixelSize, nSize);
    return Lookup(kStandardDpi, nType, nSize);
}

UINT qvPNGIcons::GetIconIdHighDpi(int nType, int nSize, int* pnPixelSize)
{
    // The layout size is set even when Lookup then returns 0.
    switch (nSize) {
    case 16: SetPixelSize(pnPixelSize, 22); break;
    case 22: SetPixelSize(pnPixelSize, 32); break;
    case 32: SetPixelSize(pnPixelSize, 44); break;
    default: SetPixelSize(pnPixelSize, 22); break;
    }
    return Lookup(kHighDpi, nType, nSize);
}

UINT qvPNGIcons::GetIconIdVeryHighDpi(int nType, int nSize, int* pnPixelSize)
{
    // At 288 DPI a nominal 22 is laid out at 44. Any size is doubled, including one that Lookup
    // refuses.
    SetPixelSize(pnPixelSize, 2 * nSize);
    return Lookup(kVeryHighDpi, nType, nSize);
}
