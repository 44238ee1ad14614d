#include "platform/base/divide_round.h"

#include <cfenv>
#include <cmath>

#include "platform/base/exceptions.h"

long double checkedDivide(long double dividend, long double divisor)
{
    if (divisor == 0) {
        if (dividend == 0 || std::isnan(dividend))
            throw EInvalidOp(QStringLiteral("Opération en virgule flottante incorrecte"));
        throw EZeroDivide(QStringLiteral("Division par zéro en virgule flottante"));
    }
    return dividend / divisor;
}

long long roundHalfEven(long double value)
{
    // nearbyint follows the current rounding mode, which is to nearest, ties to even.
    return static_cast<long long>(std::nearbyintl(value));
}
