#pragma once

// Division as the measurements need it: a zero divisor fails with the floating-point messages
// instead of giving an infinity or a NaN.
long double checkedDivide(long double dividend, long double divisor);

// Nearest integer, halves to the even neighbour (the x87 default rounding).
long long roundHalfEven(long double value);
