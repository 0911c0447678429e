#pragma once

#include "foundation/Object.h"

#include <string>

namespace ns {

class Error;

// Why a file could not be written, in the user's words, for an alert that says what was not kept: "there is
// no space left on the device", "its folder cannot be written" and the like, from the error a write of the
// file manager gives.
std::string whyNotWritten(const Ref<Error>& error);

} // namespace ns
