// Number-to-text formatting into one shared buffer: the result stays valid until the next
// call of any formatter. Prefix and digits together hold at most 259 characters; what does
// not fit is cut off.
#pragma once

#include "core/Types.h"

inline constexpr int NumberTextSize = 260;
extern char NumberText[NumberTextSize];

// Prefix followed by exactly digits decimal digits of value (higher digits that do not fit
// are dropped, missing ones are '0'); digits < 1 means as many as value has. A negative
// value is written as 0.
char* FormatPaddedNumber(const char* prefix, i32 value, i32 digits);
// Prefix followed by value grouped by thousands ("1,234,567"); 0 gives the prefix alone and
// a negative value the prefix and "0".
char* FormatThousands(const char* prefix, i32 value);
// The same for value x 10; 0 and negative values give the prefix and "0".
char* FormatThousandsTimesTen(const char* prefix, i32 value);
