#pragma once

#include <string>

namespace crossrace {

// A floating point value as the room's "BetAmount" and the stake and prize
// labels write it: up to seven significant digits, no exponent for ordinary
// values, no trailing zeros, no decimal point for whole values (10, 12.5).
std::string DecimalText(double value);

}  // namespace crossrace
