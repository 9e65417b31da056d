/*
 * Handles NaN, infinities and signed zero first, then writes plain decimals or a mantissa with an
 * exponent, depending on the magnitude.
 */
#include "mga/javaText.h"

#include <charconv>
#include <cmath>

namespace ozv {

std::string javaDouble(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    char digits[64];
    const double magnitude = std::fabs(value);
    const bool plain = magnitude >= 1e-3 && magnitude < 1e7;
    const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
    // Without a precision, to_chars writes the fewest digits that read back as the same double;
    // 100.0 comes out as "100" and gets its ".0" below.
    const auto end = std::to_chars(digits, digits + sizeof digits, value, format).ptr;
    std::string text(digits, end);
    if (plain) {
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    // "1.5e-05" becomes "1.5E-5", "2e+300" becomes "2.0E300".
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    // Reading the exponent as an int drops the plus sign and the zero padding.
    const int exponent = std::stoi(text.substr(e + 1));
    return mantissa + "E" + std::to_string(exponent);
}

}  // namespace ozv
