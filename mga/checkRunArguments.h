#pragma once

#include "mga/RunArguments.h"

#include <string>

namespace ozv {

// Why the engine cannot run with these arguments, naming the argument and its value; empty
// when it can. The arrays must be present and hold variableCount entries each (the caller
// checks that, since only it knows their lengths). Checks everything the engine relies on:
// sizes that fit their containers and 32-bit arithmetic, bit widths a 32-bit field can
// decode, a generation count the loop reaches, a migration interval it can divide by, and
// derived tournament and migrant counts that are whole numbers in range. Rates, bounds and
// zero-width fields pass unchanged.
std::string checkRunArguments(const RunArguments& arguments);

}  // namespace ozv
