#pragma once

#include <string>

namespace ozv {

// A double as Java's Double.toString writes it ("1.0", "NaN", "-Infinity", "1.0E-5"), so
// that messages show the value the Java caller passed or returned.
std::string javaDouble(double value);

}  // namespace ozv
