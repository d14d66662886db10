// The per-user runtime folder of the layer: lock files of named mutexes, and the
// sockets through which instances reach each other.
#pragma once
#include "detail_guard.h"

#include <string>

namespace pl {

// QVX_RUNTIME_DIR when set; else $XDG_RUNTIME_DIR/quorvelix; else
// /tmp/quorvelix-<uid>. Created with mode 0700 when missing. A folder the layer
// makes itself must be a real folder owned by the user (not a link), or the
// result is empty. Read anew on each call, so tests may change the environment.
std::string RuntimeDir();

}  // namespace pl
