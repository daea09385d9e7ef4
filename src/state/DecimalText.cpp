#include "state/DecimalText.h"

#include <cmath>
#include <cstdio>

namespace crossrace {

std::string DecimalText(double value) {
    char text[48];
    // %g drops trailing zeros; below ten million it never needs an exponent.
    if (std::fabs(value) < 1e7)
        std::snprintf(text, sizeof text, "%.7g", value);
    else
        std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace crossrace
