/*
 * Checks that a device id is made once for a folder and kept in a file there, and that vibration
 * and the local date work. The id tests compare separate Device objects on one folder, so an id
 * they agree on must have come from disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/device/device.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using engine::Device;
using test_support::LogCapture;

class DeviceId : public ::testing::Test {
 protected:
  // The folder is emptied first because a process id can come round again and an interrupted run
  // may leave its files behind.
  DeviceId() {
    dir = fs::temp_directory_path() /
          ("veltrap_device_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~DeviceId() override { fs::remove_all(dir); }
  static bool LooksLikeAnId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
  }
  fs::path dir;
};

TEST_F(DeviceId, IsMadeOnceAndStaysTheSameFromRunToRun) {
  const auto first = Device(dir.string()).uniqueId();
  ASSERT_TRUE(first);
  EXPECT_TRUE(LooksLikeAnId(*first)) << *first;
  EXPECT_EQ(Device(dir.string()).uniqueId(), first);
  EXPECT_NE(Device((dir / "other").string()).uniqueId(), first);
}

TEST_F(DeviceId, ReplacesAKeptTextThatIsNotAnId) {
  // In turn: empty, wrong characters, 32 digits in upper case, and 33 digits, one too many.
  for (const char* kept :
       {"", "not an id", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdef0"}) {
    std::ofstream(dir / Device::kIdFile) << kept;
    LogCapture log;
    const auto id = Device(dir.string()).uniqueId();
    ASSERT_TRUE(id) << kept;
    EXPECT_TRUE(LooksLikeAnId(*id)) << kept;
    EXPECT_EQ(log.lines.size(), 1u) << kept;
    // A new Device reads the replacement back, so it was saved and not just returned.
    EXPECT_EQ(Device(dir.string()).uniqueId(), id) << kept;
  }
}

TEST_F(DeviceId, IsNoneWithAnErrorWhenTheFolderCannotKeepIt) {
  // A file where the folder should be: nothing can be written below it, even by root.
  std::ofstream(dir / "file") << "x";
  for (const fs::path& folder : {dir / "file", fs::path()}) {
    LogCapture log;
    EXPECT_FALSE(Device(folder.string()).uniqueId()) << folder;
    EXPECT_TRUE(log.saw("device id")) << folder;
  }
}

TEST(DeviceVibration, GoesToTheVibratorWhenThereIsOne) {
  // The empty folder does not matter here, since no id is asked for.
  Device device("");
  float asked = 0.0f;
  device.setVibrator([&](float seconds) { asked = seconds; });
  device.vibrate(0.05f);
  EXPECT_FLOAT_EQ(asked, 0.05f);
}

TEST(DeviceDate, IsARealCalendarDay) {
  const engine::LocalDate today = Device::localDate();
  // The test reads the real clock, so it checks ranges; a year counted from 1900 would fail.
  EXPECT_GE(today.year, 2024);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
}

}  // namespace
