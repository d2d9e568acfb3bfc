#include "engine/text/number_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace engine {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether [at, last) starts with `word` (lower case), in any case.
bool startsWithWord(const char* at, const char* last, std::string_view word) {
  if (last - at < static_cast<std::ptrdiff_t>(word.size())) return false;
  for (const char c : word)
    if (lower(*at++) != c) return false;
  return true;
}

template <class T>
T nearest(const std::string& text);
template <>
float nearest<float>(const std::string& text) {
  return std::strtof(text.c_str(), nullptr);
}
template <>
double nearest<double>(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

template <class T>
std::from_chars_result read(const char* first, const char* last, T& value) {
  const char* at = first;
  const bool negative = at != last && *at == '-';
  if (negative) ++at;

  if (startsWithWord(at, last, "inf")) {
    at += 3;
    if (startsWithWord(at, last, "inity")) at += 5;
    value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return {at, std::errc()};
  }
  if (startsWithWord(at, last, "nan")) {
    at += 3;
    // An optional "(chars)" after it, letters, digits and '_' only.
    if (at != last && *at == '(') {
      const char* close = at + 1;
      while (close != last &&
             (isDigit(*close) || (lower(*close) >= 'a' && lower(*close) <= 'z') || *close == '_'))
        ++close;
      if (close != last && *close == ')') at = close + 1;
    }
    const T nan = std::numeric_limits<T>::quiet_NaN();
    value = negative ? -nan : nan;
    return {at, std::errc()};
  }

  const char* digitsStart = at;
  bool anyDigit = false;
  bool nonZero = false;
  while (at != last && isDigit(*at)) {
    anyDigit = true;
    nonZero = nonZero || *at != '0';
    ++at;
  }
  if (at != last && *at == '.') {
    ++at;
    while (at != last && isDigit(*at)) {
      anyDigit = true;
      nonZero = nonZero || *at != '0';
      ++at;
    }
  }
  if (!anyDigit) return {first, std::errc::invalid_argument};
  // An exponent counts only when it has digits: "1e" and "1e+" read as 1 and stop at the 'e'.
  if (at != last && lower(*at) == 'e') {
    const char* exponent = at + 1;
    if (exponent != last && (*exponent == '+' || *exponent == '-')) ++exponent;
    if (exponent != last && isDigit(*exponent)) {
      while (exponent != last && isDigit(*exponent)) ++exponent;
      at = exponent;
    }
  }

  // What was checked above is exactly what strtod reads, in the C locale the program never leaves;
  // the copy keeps it from reading past `last` or on into a hexadecimal form.
  const T result = nearest<T>(std::string(digitsStart, at));
  if (std::isinf(result) || (result == 0 && nonZero)) return {at, std::errc::result_out_of_range};
  value = negative ? -result : result;
  return {at, std::errc()};
}

}  // namespace

std::from_chars_result readNumber(const char* first, const char* last, float& value) {
  return read(first, last, value);
}

std::from_chars_result readNumber(const char* first, const char* last, double& value) {
  return read(first, last, value);
}

}  // namespace engine
