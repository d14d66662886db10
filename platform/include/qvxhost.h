// The device screen and its front ends, for the program's entry point.
//
// QvxHostStart reads the host's options from the command line and removes
// them (the rest stays for the program), sets up the screen and starts the
// front end: a desktop window (SDL2) when a display is there, else none
// (headless). It must run before the first window is made.
//
//   --screen=WxH[@DPI]   screen size and resolution (default 480x640@192;
//                        240x320@96 is the small device); W > H is landscape
//   --landscape          the same screen turned (width and height swapped)
//   --headless           no desktop window even when a display is there
//   --automation=PATH    listen for automation commands on a Unix socket at
//                        PATH (only this user may connect); see tools/qvxctl
//
// In the desktop window the mouse is the pen (the right button is a
// tap-and-hold), the keyboard gives the keys, F1 and F2 are the soft keys and
// F9 turns the screen. Returns FALSE after printing why for a bad option.
#pragma once

#include "wintypes.h"

BOOL QvxHostStart(int* argc, char** argv);
// TRUE when `arg` is one of the options above (the value of --screen= is
// checked only by QvxHostStart). Safe to call before any global object exists.
BOOL QvxHostIsOption(const char* arg);
// The options above, one a line, as a program's usage lists them.
const char* QvxHostOptionsText();
// Stops the front end and the automation channel (also done at exit).
void QvxHostStop();
