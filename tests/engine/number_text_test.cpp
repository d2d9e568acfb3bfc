/*
 * Checks readNumber, which reads a float or a double from a range of characters and returns where
 * it stopped together with an error code, in the manner of std::from_chars. One table of texts
 * drives two tests: the first compares the reader with the expected outcomes written in the table,
 * the second, built where the library has floating-point from_chars, compares it with the library
 * on the same texts. Not-a-number and a range that ends inside a number have tests of their own,
 * because NaN equals nothing and the table's texts are passed whole.
 */
#include "engine/text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {
namespace {

// How a text reads: how many of its characters are taken, and the outcome as a float and as a
// double (`value` is what an ok read gives, rounded to the type).
struct Reading {
  std::string_view text;
  // Checked for ok and out-of-range rows. For invalid rows the end must be the start of the text,
  // which is the 0 written there.
  std::ptrdiff_t taken;
  // The two types need separate outcomes because float has the narrower range: 1e39 overflows a
  // float and fits a double.
  std::errc asFloat;
  std::errc asDouble;
  // Compared only where the outcome is ok, so a row that is out of range in both types carries 0.0
  // as a filler.
  double value;
};

// Success has no named enumerator in std::errc; it is the zero value.
constexpr std::errc ok{};
constexpr std::errc invalid = std::errc::invalid_argument;
constexpr std::errc range = std::errc::result_out_of_range;
constexpr double inf = std::numeric_limits<double>::infinity();

// The table is built on the first call and shared by the tests. Its views point at string
// literals, which live as long as the program.
const std::vector<Reading>& readings() {
  static const std::vector<Reading> table{
      // what the game writes
      {"0", 1, ok, ok, 0.0},
      {"1.5", 3, ok, ok, 1.5},
      {"-2.25", 5, ok, ok, -2.25},
      {"0.1", 3, ok, ok, 0.1},
      {"16.667", 6, ok, ok, 16.667},
      {"1e3", 3, ok, ok, 1000.0},
      {"2.5E-2", 6, ok, ok, 0.025},
      {"1e+2", 4, ok, ok, 100.0},
      {".5", 2, ok, ok, 0.5},
      {"5.", 2, ok, ok, 5.0},
      {"-0", 2, ok, ok, -0.0},
      {"007", 3, ok, ok, 7.0},
      // refused at the start
      {" 1", 0, invalid, invalid, 0.0},
      {"\t1", 0, invalid, invalid, 0.0},
      {"+1", 0, invalid, invalid, 0.0},
      {"-+1", 0, invalid, invalid, 0.0},
      {"", 0, invalid, invalid, 0.0},
      {".", 0, invalid, invalid, 0.0},
      {"-", 0, invalid, invalid, 0.0},
      {"-.e1", 0, invalid, invalid, 0.0},
      {"e5", 0, invalid, invalid, 0.0},
      {"x1", 0, invalid, invalid, 0.0},
      // a number, then something else
      {"0x10", 1, ok, ok, 0.0},
      {"0X1p3", 1, ok, ok, 0.0},
      {"1 ", 1, ok, ok, 1.0},
      {"1,5", 1, ok, ok, 1.0},
      {"1_2", 1, ok, ok, 1.0},
      {"1e", 1, ok, ok, 1.0},
      {"1e+", 1, ok, ok, 1.0},
      {"1e-x", 1, ok, ok, 1.0},
      {"1.2.3", 3, ok, ok, 1.2},
      {"3f", 1, ok, ok, 3.0},
      // the words
      {"inf", 3, ok, ok, inf},
      {"-Infinity", 9, ok, ok, -inf},
      {"INFin", 3, ok, ok, inf},
      {"in", 0, invalid, invalid, 0.0},
      // out of range, either way
      {"1e39", 4, range, ok, 1e39},
      {"3.5e38", 6, range, ok, 3.5e38},
      {"-1e400", 6, range, range, 0.0},
      {"1e-46", 5, range, ok, 1e-46},
      {"1e-400", 6, range, range, 0.0},
      {"0e-400", 6, ok, ok, 0.0},
      // the limits of each type
      {"3.4028235e38", 12, ok, ok, 3.4028235e38},
      {"1e-45", 5, ok, ok, 1e-45},
      {"4.9e-324", 8, range, ok, 4.9e-324},
      {"1.7976931348623157e308", 22, range, ok, 1.7976931348623157e308},
      {"1.7976931348623159e308", 22, range, range, 0.0},
      {"123456789012345678901234567890", 30, ok, ok, 1.2345678901234568e29},
  };
  return table;
}

template <class T>
void expectReading(const Reading& reading, std::errc expected) {
  // No row reads as -7, so finding it afterwards shows that a failed read wrote nothing.
  T value = T(-7);
  const char* first = reading.text.data();
  const auto [end, error] = readNumber(first, first + reading.text.size(), value);
  EXPECT_EQ(error, expected);
  if (expected == invalid) {
    EXPECT_EQ(end, first);
  } else {
    // An out-of-range number is still consumed: 1e39 gives an error with the end 4 characters on.
    EXPECT_EQ(end - first, reading.taken);
  }
  if (expected == ok) {
    // The expected value is rounded to a double and then to T, so a new row must be a text for
    // which this gives the same float as rounding once.
    EXPECT_EQ(value, static_cast<T>(reading.value));
    // -0.0 == 0.0 is true, so the row "-0" needs the sign bit compared as well.
    EXPECT_EQ(std::signbit(value), std::signbit(reading.value));
  } else {
    EXPECT_EQ(value, T(-7)) << "an error leaves the value as it was";
  }
}

TEST(NumberText, ReadsEveryTextOfTheTableAsTheTableSays) {
  for (const Reading& reading : readings()) {
    SCOPED_TRACE(std::string("text \"") + std::string(reading.text) + "\"");
    expectReading<float>(reading, reading.asFloat);
    expectReading<double>(reading, reading.asDouble);
  }
}

TEST(NumberText, ReadsNotANumberWithAnyTail) {
  // A tail counts only when it is letters, digits or underscores closed by a parenthesis.
  // "nan(12_ab)" is taken whole, while the unclosed "nan(" and the space in "nan(1 2)" fall back
  // to the 3 characters of the word.
  for (const auto& [text, taken] : std::vector<std::pair<std::string_view, std::ptrdiff_t>>{
           {"nan", 3}, {"-NaN", 4}, {"nan(12_ab)", 10}, {"nan(", 3}, {"nan(1 2)", 3}}) {
    SCOPED_TRACE(std::string(text));
    float value = 0.0f;
    const auto [end, error] = readNumber(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(error, ok);
    EXPECT_EQ(end - text.data(), taken);
    EXPECT_TRUE(std::isnan(value));
  }
}

TEST(NumberText, StopsAtTheEndItIsGivenEvenInsideANumber) {
  const std::string_view text = "12345";
  double value = 0.0;
  // The characters 4 and 5 follow directly in memory, so a reader that looked for a terminator
  // instead of the given end would return 12345.
  const auto [end, error] = readNumber(text.data(), text.data() + 3, value);
  EXPECT_EQ(error, ok);
  EXPECT_EQ(end, text.data() + 3);
  EXPECT_EQ(value, 123.0);
}

#if defined(__cpp_lib_to_chars)
// Where the standard library reads floating-point numbers, this reading is the same as its own.
template <class T>
void expectSameAsTheLibrary(std::string_view text) {
  // Both start from the same number, so the comparison of values also holds for texts where each
  // read fails and leaves its variable alone.
  T ours = T(-7);
  T theirs = T(-7);
  const char* first = text.data();
  const char* last = first + text.size();
  const auto a = readNumber(first, last, ours);
  const auto b = std::from_chars(first, last, theirs);
  EXPECT_EQ(a.ptr, b.ptr);
  EXPECT_EQ(a.ec, b.ec);
  // NaN is unequal to itself, so it would fail the comparison even when both readers agree.
  if (!std::isnan(theirs)) {
    EXPECT_EQ(ours, theirs);
  }
}

TEST(NumberText, ReadsAsTheStandardLibraryDoes) {
  for (const Reading& reading : readings()) {
    SCOPED_TRACE(std::string("text \"") + std::string(reading.text) + "\"");
    expectSameAsTheLibrary<float>(reading.text);
    expectSameAsTheLibrary<double>(reading.text);
  }
}
#endif

}  // namespace
}  // namespace engine
