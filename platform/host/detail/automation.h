// The automation channel: a Unix socket taking one text command per line,
// answering with zero or more lines of output and then "ok" or
// "error: <why>". Only processes of the same user may connect (the socket is
// 0600 and the peer's credentials are checked).
//
// Commands (coordinates in screen pixels):
//   tap X Y | hold X Y | drag X1 Y1 X2 Y2 [STEPS]
//   key NAME-OR-VK [down|up]      (names: enter escape tab space back delete
//                                  up down left right home end f1..f12, a..z, 0..9)
//   text CHARACTERS               (the rest of the line, typed as characters)
//   softkey left|right | rotate | wait-idle [MS]
//   screenshot PATH | pixel X Y   (pixel prints RRGGBB)
//   tree                          (the window tree, see host.h)
//   menu | pick INDEX | pick TEXT | cancel-menu (TEXT quoted or not; menu
//                                  lists the innermost open popup's items, each
//                                  with its screen rectangle, 0,0,0,0 when
//                                  scrolled out of view)
//   msgbox | answer ok|cancel|yes|no|abort|retry|ignore|ID
//   mode | sip | cursor | textsize POINTS (the shell's text size: the
//                                  windows get SH_UIMETRIC_CHANGE)
#pragma once
#include "detail_guard.h"

#include <string>

namespace pl::host::automation {

// Starts listening at `path` (replacing a stale socket file); false with a
// message in *error when it cannot.
bool Start(const std::string& path, std::string* error);
void Stop();
// Runs one command line and returns its whole answer (for tests and for the
// socket's connection threads).
std::string Execute(const std::string& line);

// Connections: at most kMaxConnections at once (a surplus one is answered
// "error: too many connections" and closed); a connection that sends nothing
// for its first command within the first-command time, or goes quiet for the
// idle time between commands, is closed. Each connection has a thread of its
// own that ends with it; a thread that cannot be made refuses the connection.
inline constexpr int kMaxConnections = 32;
struct Timeouts {
    int firstCommandMs = 10000;
    int idleMs = 300000;
};
// For tests: shorter times. Returns the ones in force before.
Timeouts SetTimeouts(Timeouts t);
// Connections being served now.
int ActiveConnections();

}  // namespace pl::host::automation
