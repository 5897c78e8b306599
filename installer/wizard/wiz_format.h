// The texts the wizard shows for its quantities: sizes in kilobytes, plain
// integers, durations in seconds and transfer rates in kilobytes a second.
// The worded two follow the current language's plural rule and translation
// table. No state; main thread (the translation state is the main thread's).
// None can fail: a value that is not finite, or too large for an int count,
// is bounded before it is converted.
#pragma once

#include <string>

// "%.1f GB" of k / 1048576 above 1024000 KB, else "%.0f MB" of k / 1024
// above 1024 KB, else "%.0f KB" (printf rounding). Not translated. Not a
// number reads as 0; magnitudes past 2^40 KB are held at 2^40.
std::string INST_fmt_size_kb(float kb);

// The decimal text of `value`, the most negative one included. Not translated.
std::string INST_fmt_int(int value);

// "n second(s)" below 120 s, else "n minute(s)" below 7200 s, else
// "n hour(s)", n the count with its fraction dropped, in the current
// language. A value that is not a number passes neither test and reads
// "0 hours"; counts past the int range are held at its limits.
std::string INST_fmt_duration(float seconds);

// "n kilobyte(s)/second", n the rate with its fraction dropped, in the
// current language; bounded as the duration's count is.
std::string INST_fmt_rate(float kb_per_second);
