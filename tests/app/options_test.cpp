/*
 * Checks how numeric command-line options are parsed: values at the edges of their ranges are
 * accepted, and values outside are refused with an exact message. A failed parse gives an empty
 * result and leaves its reason in the error string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

using Args = std::vector<std::string>;

TEST(Options, TimesAndFrameLengthsInTheirRangesRead) {
  std::string error;
  // 86400, 0.1 and 0 are limits of their ranges, so the limits themselves count as inside. Frame
  // lengths go in as milliseconds and come out as seconds: 0.1 / 1000 = 0.0001.
  const auto options = app::ParseOptions(
      {"--headless", "--seconds", "86400", "--frame-ms", "0.1", "--at", "0"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_DOUBLE_EQ(options->seconds, 86400.0);
  EXPECT_FLOAT_EQ(options->frameSeconds, 0.0001f);
  EXPECT_TRUE(app::ParseOptions({"--frame-ms", "1000", "--seconds", "2.5e1"}, error)) << error;
}

TEST(Options, ANumberThatIsNotFiniteOrOutOfItsRangeIsRefusedNamingTheOption) {
  // NaN is neither below a minimum nor above a maximum, so a check for those two alone would let
  // it through. 1e-300 is above zero yet still under the 0.1 minimum.
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      {{"--seconds", "nan"}, "--seconds needs a number from 0 to 86400, not 'nan'"},
      {{"--seconds", "inf"}, "--seconds needs a number from 0 to 86400, not 'inf'"},
      {{"--seconds", "-inf"}, "--seconds needs a number from 0 to 86400, not '-inf'"},
      {{"--seconds", "1e300"}, "--seconds needs a number from 0 to 86400, not '1e300'"},
      {{"--seconds", "-1"}, "--seconds needs a number from 0 to 86400, not '-1'"},
      {{"--at", "NAN"}, "--at needs a number from 0 to 86400, not 'NAN'"},
      {{"--frame-ms", "nan"}, "--frame-ms needs a number from 0.1 to 1000, not 'nan'"},
      {{"--frame-ms", "infinity"}, "--frame-ms needs a number from 0.1 to 1000, not 'infinity'"},
      {{"--frame-ms", "0"}, "--frame-ms needs a number from 0.1 to 1000, not '0'"},
      {{"--frame-ms", "1e-300"}, "--frame-ms needs a number from 0.1 to 1000, not '1e-300'"},
      {{"--frame-ms", "1e300"}, "--frame-ms needs a number from 0.1 to 1000, not '1e300'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(app::ParseOptions(c.args, error)) << c.args[1];
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
