/*
 * Tests the two ends of a scripted run: ScriptPlayer, which reads a script of timed verbs and runs
 * them, and HeadlessTrace, which writes what happened as one JSON object per line. The fixture
 * gives a test its own folder, made before and removed after it, and a scene for the player to run
 * against.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/storage/store.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptPlayer.h"

namespace {

namespace fs = std::filesystem;
using game::ScriptPlayer;

class Harness : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("veltrap-debug-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder / name;
    // Binary mode keeps the bytes as given, so sizes and contents compare exactly.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::vector<nlohmann::json> TraceLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  fs::path folder;
  engine::Scene scene;
};

TEST_F(Harness, AScriptFileIsReadWhole) {
  const std::string text = "0.5 notice NOTICE_CHANGE_GUN 3\n1 remote 0\n";
  std::string read, error;
  ASSERT_TRUE(ScriptPlayer::ReadFile(Write("script.txt", text), read, error)) << error;
  EXPECT_EQ(read, text);
}

TEST_F(Harness, WhatIsNotAScriptFileOfAtMostItsCapIsRefusedNamingIt) {
  const std::string tooLong = Write("long.txt", std::string(ScriptPlayer::MAX_BYTES + 1, '#'));
  // /dev/zero never ends, so it must be turned away for its kind before any reading; the long file
  // is one byte over the cap.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{"/dev/zero", "is not a file"},
               {folder.string(), "is not a file"},
               {(folder / "missing.txt").string(), "is not a file"},
               {tooLong, "is longer than 1048576 bytes"}};
  for (const auto& c : cases) {
    std::string read, error;
    EXPECT_FALSE(ScriptPlayer::ReadFile(c.path, read, error)) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(Harness, AScriptLineLongerThanItsCapIsAnErrorNamingTheLine) {
  ScriptPlayer script(scene);
  std::string error;
  const std::string line = "1 remote " + std::string(ScriptPlayer::MAX_LINE, '1');
  EXPECT_FALSE(script.Load("0 remote 0\n" + line + "\n", error));
  EXPECT_EQ(error, "line 2 is longer than 4096 bytes");
  // "0 remote " is 9 characters, so with MAX_LINE - 9 digits the line is exactly 4096 bytes long,
  // the longest allowed.
  EXPECT_TRUE(script.Load("0 remote " + std::string(ScriptPlayer::MAX_LINE - 9, '1'), error))
      << "a line of the cap's length reads";
}

TEST_F(Harness, TextThatIsNotUtf8IsTracedReplacedAndTheRunGoesOn) {
  const std::string path = (folder / "trace.jsonl").string();
  game::HeadlessTrace trace;
  ASSERT_TRUE(trace.Open(path));
  ScriptPlayer script(scene);
  std::string error;
  // Both verbs are due at time 0, so the single Update below runs them. The bytes ff and fe cannot
  // occur in UTF-8, and c3 starts a sequence that is never continued.
  ASSERT_TRUE(script.Load("0 remote \xff\xfe\n0 notice \xc3\n", error)) << error;
  script.Update();
  engine::MemoryStore store;
  store.setInt("level\xe9", 3);
  store.setString("date", "2026:\x80");
  trace.WriteRecord(store);
  trace.Close();

  const auto lines = TraceLines(path);
  ASSERT_EQ(lines.size(), 3u);
  // ef bf bd is U+FFFD, the replacement character, and two bad bytes give two of them.
  EXPECT_EQ(lines[0]["args"], nlohmann::json::array({"\xef\xbf\xbd\xef\xbf\xbd"}));
  EXPECT_EQ(lines[1]["error"], "unknown notice '\xef\xbf\xbd'");
  EXPECT_EQ(lines[2]["record"]["level\xef\xbf\xbd"], 3);
  EXPECT_EQ(lines[2]["record"]["date"], "2026:\xef\xbf\xbd");
}

}  // namespace
