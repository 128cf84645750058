#pragma once

#include <cstdint>
#include <string>

namespace zel {

/// "mm:ss" below an hour, "hh:mm:ss" from an hour on (hours not wrapped at a day), fields at
/// least two digits wide. A negative input keeps its sign in the fields ("00:-5"); the callers
/// pass values of 0 or more. (`String.getTimeStringFromSeconds` of the design.)
std::string getTimeStringFromSeconds(std::int64_t seconds);

/// A time in seconds as whole seconds, truncated toward zero: the step before the time text.
/// Not a number gives 0 and values beyond the integer range give its ends, so no playback
/// value, however broken, makes a text fail.
std::int64_t wholeSeconds(double seconds);

} // namespace zel
