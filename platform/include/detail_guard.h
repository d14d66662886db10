// Included first by every internal header of the layer: the client must see
// the platform only through its public headers.
#pragma once
#ifndef QVX_PLATFORM_INTERNAL
#error "platform internals are not part of the public interface"
#endif
