#pragma once
/// Numbers read from text the one way on every platform: a decimal with '.' whatever the device's
/// language, as std::from_chars reads it in its general format. LLVM's libc++ 13 (the browser
/// build's) has no floating-point from_chars, so the game reads through these instead, and reads
/// the same everywhere: an optional '-', then digits with an optional '.' and an optional exponent,
/// or "inf", "infinity" or "nan" in any case. No leading spaces, no '+', no hexadecimal ("0x10"
/// reads as 0 and stops at the 'x'). The result is the nearest float or double; one that would
/// be infinite, or 0 from digits that are not all 0, is `result_out_of_range`, and text with no
/// number at its start is `invalid_argument` (`ptr` is then `first`). On either error `value` is
/// left as it was.

#include <charconv>

namespace engine {

/// Reads a float from the start of [first, last); `ptr` of the result is past what was read.
std::from_chars_result readNumber(const char* first, const char* last, float& value);

/// Reads a double from the start of [first, last); `ptr` of the result is past what was read.
std::from_chars_result readNumber(const char* first, const char* last, double& value);

}  // namespace engine
