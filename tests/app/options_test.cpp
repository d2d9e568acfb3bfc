/*
 * Checks how option text becomes app::Options, whether it arrives as command-line arguments or as
 * a page's query string. ArgumentsFromQuery turns a query into the same argument list a shell
 * would give, and PageOptions adds the limits of a browser page on top of the usual checks.
 * Refusals are compared by their whole message, so a change of wording in the parser must be made
 * here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

using Args = std::vector<std::string>;

TEST(Options, TimesAndFrameLengthsInTheirRangesRead) {
  std::string error;
  // Each value sits on an edge of its range: 86400 is the most seconds, 0.1 the shortest frame and
  // 0 the earliest time.
  const auto options = app::ParseOptions(
      {"--headless", "--seconds", "86400", "--frame-ms", "0.1", "--at", "0"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_DOUBLE_EQ(options->seconds, 86400.0);
  // The option is in milliseconds and the field in seconds: 0.1 / 1000 = 0.0001.
  EXPECT_FLOAT_EQ(options->frameSeconds, 0.0001f);
  EXPECT_TRUE(app::ParseOptions({"--frame-ms", "1000", "--seconds", "2.5e1"}, error)) << error;
}

TEST(Options, ANumberThatIsNotFiniteOrOutOfItsRangeIsRefusedNamingTheOption) {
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
    // A fresh string for each case, so a message left by the one before cannot pass for this
    // one's.
    std::string error;
    EXPECT_FALSE(app::ParseOptions(c.args, error)) << c.args[1];
    EXPECT_EQ(error, c.message);
  }
}

// The leading question mark is optional and empty pieces between ampersands vanish. A plus reads
// as a space, while a broken percent escape stays as typed. "remote-switch=" yields an empty
// argument after the name, but a bare name yields none.
TEST(PageQuery, ReadsAsTheCommandLineInItsOrder) {
  const struct {
    const char* query;
    Args args;
  } cases[] = {
      {"?autoplay&seed=3&quality=low", {"--autoplay", "--seed", "3", "--quality", "low"}},
      {"autoplay", {"--autoplay"}},
      {"?&&free-look&", {"--free-look"}},
      {"?remote-switch=https%3A%2F%2Fexample.org%2Fs.txt%3Fa%3D1",
       {"--remote-switch", "https://example.org/s.txt?a=1"}},
      {"?data-dir=my+record", {"--data-dir", "my record"}},
      {"?seed=%zz%4", {"--seed", "%zz%4"}},
      {"?remote-switch=", {"--remote-switch", ""}},
      {"", {}},
      {"?", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::ArgumentsFromQuery(c.query), c.args) << c.query;
}

TEST(PageQuery, GivesTheOptionsOfTheCommandLineWithTheirChecks) {
  std::string error;
  const auto options = app::PageOptions("?autoplay&seed=3&quality=low&frame-ms=8.333", error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->autoplay);
  EXPECT_EQ(options->seed, 3u);
  EXPECT_EQ(options->quality, "low");
  // Nothing in the query asks for fixed frames by name: giving a frame length turns them on.
  EXPECT_TRUE(options->fixedFrames);
  EXPECT_FALSE(options->traceToPage);

  const struct {
    const char* query;
    const char* message;
  } refused[] = {
      {"?quality=ultra", "--quality takes low or high, not 'ultra'"},
      {"?seed=-1", "--seed needs a whole number from 0 to 4294967295, not '-1'"},
      {"?seed", "--seed needs a value"},
      {"?autoplay=1", "unknown option '1'"},
      {"?<script>", "unknown option '--<script>'"},
      {"?headless&seconds=3", "--headless cannot be used in a browser page"},
      {"?screenshot=a.png", "--screenshot cannot be used in a browser page"},
      {"?kill-after-commits=1", "--kill-after-commits cannot be used in a browser page"},
      {"?trace=t.jsonl", "--trace FILE cannot be used in a browser page"},
      {"?gl=core", "--gl core cannot be used in a browser page: it draws with ES 3.0"},
  };
  // "autoplay=1" becomes "--autoplay" and "1"; the flag takes no value, so the "1" is then refused
  // as an option of its own.
  for (const auto& c : refused) {
    EXPECT_FALSE(app::PageOptions(c.query, error)) << c.query;
    EXPECT_EQ(error, c.message) << c.query;
  }
}

TEST(PageQuery, TraceWithoutAFileSendsTheLinesToThePage) {
  std::string error;
  // The middle query puts another option right after the bare trace, which must not be taken as
  // its file name.
  for (const char* query : {"?trace", "?trace&autoplay", "?autoplay&trace"}) {
    const auto options = app::PageOptions(query, error);
    ASSERT_TRUE(options) << query << ": " << error;
    EXPECT_TRUE(options->traceToPage) << query;
    EXPECT_TRUE(options->traceFile.empty()) << query;
  }
}

}  // namespace
