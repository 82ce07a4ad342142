// Conversions that stay defined for every input.
#ifndef KESTRUM_PLATFORMNUMERIC_H
#define KESTRUM_PLATFORMNUMERIC_H

#include <cmath>
#include <limits>

// Truncation toward zero, saturated to the int range; NaN gives 0.
inline int truncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

#endif
