#pragma once

#include <stdexcept>
#include <string>

namespace ozv {

// A run that cannot go on for a reason of its own (the host broke a promise the run relies
// on, such as a random number outside [0, 1)). executeMIGA turns it into
// java.lang.IllegalStateException carrying this message.
struct RunFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace ozv
