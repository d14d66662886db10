/*
 * Keeps the one host pointer that SetScreenHost replaces and GetScreenHost returns.
 */
#include "torrents/qvxScreenHost.h"

namespace {

qvxScreenHost* s_pHost = nullptr;

}  // namespace

void SetScreenHost(qvxScreenHost* pHost)
{
    s_pHost = pHost;
}

qvxScreenHost* GetScreenHost()
{
    return s_pHost;
}
