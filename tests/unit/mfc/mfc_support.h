// Helpers of the window-class tests: one log that handlers write tags into,
// so a test asserts a whole routing as one string.
#pragma once

#include "afxwin.h"

#include <functional>
#include <string>

namespace mfctest {

// "a b c": each Note appends one tag.
void Note(const std::string& tag);
std::string Take();

// Dispatches what is waiting; until `done` holds (or 5 s).
void Drain();
bool PumpUntil(const std::function<bool()>& done);

std::string Narrow(LPCWSTR s);

}  // namespace mfctest
