/*
 * Turns a text script into game actions: Load parses the text into lines, and Update runs those
 * whose time has come and passes their words to the verb they name. A verb answers with an empty
 * string or a problem text, which Update logs and, on a traced run, adds to the trace line. Load
 * rejects names it can't find, so verbs have to be added before it is called.
 */
#include "game/debug/ScriptPlayer.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/text/number_text.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/debug/HeadlessTrace.h"
#include "game/player/PlayerInfoManager.h"

namespace game {
namespace {
// Accepts the text only when from_chars uses it up to the end, so "12" passes, while "12x", an
// empty string and a number too large for int fail.
bool toInt(const std::string& s, int& out) {
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size();
}
}  // namespace

ScriptPlayer::ScriptPlayer(engine::Scene& scene) : _scene(scene) {
  AddVerb("notice", [](const std::vector<std::string>& args) -> std::string {
    if (args.empty() || args.size() > 2) return "notice takes <name or id> [tag]";
    int id = NoticeConfig::IdOf(args[0]);
    // IdOf giving 0 is taken as "no such name", and only then is the word read as a number. A
    // literal "0" therefore still passes as id 0.
    if (id == 0 && !toInt(args[0], id)) return "unknown notice '" + args[0] + "'";
    int tag = 0;
    if (args.size() == 2 && !toInt(args[1], tag))
      return "the tag '" + args[1] + "' is not a number";
    NoticeDispatcher::GetInstance().Notify(id, tag);
    return "";
  });
  AddVerb("remote", [](const std::vector<std::string>& args) -> std::string {
    if (args.size() > 1) return "remote takes the switch text (nothing for an empty one)";
    // Writes the same field as RemoteSwitch's TakeAnswer, so a fetch that is answered later
    // replaces this text.
    PlayerInfoManager::GetInstance().getText = args.empty() ? "" : args[0];
    return "";
  });
  // The action captures this player to reach its scene, so the player has to stay at its address
  // for as long as the verb can run.
  AddVerb("message", [this](const std::vector<std::string>& args) -> std::string {
    if (args.size() != 2) return "message takes <object name> <method>";
    engine::Object* target = _scene.find(args[0]);
    if (!target) return "no active object named '" + args[0] + "'";
    if (!target->sendMessage(args[1])) return "'" + args[0] + "' has no method " + args[1];
    return "";
  });
}

bool ScriptPlayer::ReadFile(const std::string& path, std::string& text, std::string& error) {
  // A device or a pipe (/dev/zero) could feed the reading for ever, and a folder reads as
  // nothing at all.
  std::error_code failure;
  if (!std::filesystem::is_regular_file(path, failure)) {
    error = "the script '" + path + "' is not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the script '" + path + "'";
    return false;
  }
  // One byte more than the limit is asked for, so that a file that is too long shows itself:
  // exactly 1048576 bytes pass, while any longer file fills all 1048577 and is refused below. A
  // shorter file ends the read with eof and fail set, which is normal, hence the test of bad()
  // alone.
  text.assign(MAX_BYTES + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    error = "cannot read the script '" + path + "'";
    return false;
  }
  if (text.size() > MAX_BYTES) {
    error = "the script '" + path + "' is longer than " + std::to_string(MAX_BYTES) + " bytes";
    return false;
  }
  return true;
}

void ScriptPlayer::AddVerb(const std::string& name, Verb verb) {
  _verbs[name] = std::move(verb);
}

bool ScriptPlayer::Load(const std::string& text, std::string& error) {
  _lines.clear();
  _next = 0;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (raw.size() > MAX_LINE) {
      error = "line " + std::to_string(number) + " is longer than " + std::to_string(MAX_LINE) +
              " bytes";
      return false;
    }
    // The cut is made at the first '#' wherever it stands, so no argument can contain one. The
    // length check above has already counted the comment's bytes.
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string first;
    if (!(words >> first)) continue;
    Line line{0.0, "", {}, number};
    const auto [end, bad] = engine::readNumber(first.data(), first.data() + first.size(), line.at);
    if (bad != std::errc() || end != first.data() + first.size() || line.at < 0.0) {
      error = "line " + std::to_string(number) + ": '" + first + "' is not a time in seconds";
      return false;
    }
    if (!(words >> line.verb)) {
      error = "line " + std::to_string(number) + ": no verb after the time";
      return false;
    }
    if (!_verbs.count(line.verb)) {
      error = "line " + std::to_string(number) + ": unknown verb '" + line.verb + "'";
      return false;
    }
    for (std::string w; words >> w;) line.args.push_back(w);
    _lines.push_back(std::move(line));
  }
  return true;
}

// Only the line at _next is looked at, so a line waits for those before it: with 2.0 followed by
// 1.0, both run at 2.0. The 1e-9 absorbs rounding in a summed clock, where ten steps of 0.1 give
// 0.9999999999999999 and a line for 1.0 should still run.
void ScriptPlayer::Update() {
  const double now = _scene.clock().time;
  while (_next < _lines.size() && _lines[_next].at <= now + 1e-9) {
    // _next moves on before the verb runs, so a line is never run twice. The reference points into
    // _lines, so a verb must not call Load on this player.
    const Line& line = _lines[_next++];
    const std::string problem = _verbs[line.verb](line.args);
    if (!problem.empty()) engine::log::error("script line {}: {}", line.number, problem);
    if (HeadlessTrace* trace = HeadlessTrace::Current()) {
      nlohmann::json entry = {{"script", line.verb}, {"args", line.args}, {"line", line.number}};
      if (!problem.empty()) entry["error"] = problem;
      trace->Write(entry);
    }
  }
}

}  // namespace game
