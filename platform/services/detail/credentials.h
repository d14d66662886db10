// Internals of the credential store, for tests.
#pragma once
#include "detail_guard.h"

#include <string>

namespace pl::cred {

// The sealed file that holds every credential.
std::string StoreFilePath();

}  // namespace pl::cred
