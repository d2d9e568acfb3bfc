/*
 * Writes far more lines than one log file may hold, then checks that the log ends up in the
 * current file and two numbered older ones, none above the size limit, with the last line written
 * in the current one.
 */
#include "engine/log/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(LogFile, RotatesAtItsSizeKeepingTwoOlderFilesSoTheLogStaysBounded) {
  const fs::path folder = fs::temp_directory_path() / ("veltrap-log-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  constexpr std::size_t kRotateAt = 4096;
  engine::log::setFile((folder / "veltrap.log").string(), kRotateAt);

  // Even at 55 bytes a line, 2000 lines come to 110,000 bytes, far beyond the 3 * 4096 = 12,288
  // that the three files may hold.
  for (int line = 0; line < 2000; ++line)
    engine::log::warn("line {} of a long play-through, padded to take some room", line);
  engine::log::error("the last line");
  engine::log::setFile("");

  std::uintmax_t total = 0;
  for (const char* name : {"veltrap.log", "veltrap.1.log", "veltrap.2.log"}) {
    ASSERT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_LE(fs::file_size(folder / name), kRotateAt) << name;
    total += fs::file_size(folder / name);
  }
  EXPECT_FALSE(fs::exists(folder / "veltrap.3.log"));
  EXPECT_LE(total, 3 * kRotateAt);
  std::ifstream newest(folder / "veltrap.log");
  const std::string text{std::istreambuf_iterator<char>(newest), {}};
  EXPECT_NE(text.find("the last line"), std::string::npos);
  fs::remove_all(folder);
}

}  // namespace
