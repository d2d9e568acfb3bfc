#pragma once
/// Runs a script of timed lines against the live game, for tests from outside the process:
///
///   # comment
///   0.5 notice NOTICE_CHANGE_GUN 0
///   1.0 message GameManager ChunkDetach
///   1.5 remote 0              # the remote switch's text, as if fetched
///
/// Each line is `<game seconds> <verb> <args…>`; lines run once game time reaches them, in file
/// order. Verbs are registered by the parts of the game that offer them.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace game {

class ScriptPlayer {
 public:
  /// A verb's action: gets the words after the verb; returns "" or what went wrong.
  using Verb = std::function<std::string(const std::vector<std::string>& args)>;

  /// The verbs every run has: notice, message, remote.
  explicit ScriptPlayer(engine::Scene& scene);

  /// Bytes a script file may hold, and one line of it.
  static constexpr std::size_t MAX_BYTES = 1 << 20;
  static constexpr std::size_t MAX_LINE = 4096;

  /// Reads the script file at `path` into `text`; false with `error` when it is not a regular
  /// file, cannot be read, or holds more than MAX_BYTES.
  static bool ReadFile(const std::string& path, std::string& text, std::string& error);

  /// Adds (or replaces) a verb.
  void AddVerb(const std::string& name, Verb verb);
  /// Reads the script text; false with `error` naming the line when a line is malformed, longer
  /// than MAX_LINE or names an unknown verb.
  bool Load(const std::string& text, std::string& error);
  /// Runs the lines whose time has come; call once per frame.
  void Update();

 private:
  struct Line {
    double at;
    std::string verb;
    std::vector<std::string> args;
    int number;
  };
  engine::Scene& _scene;
  std::map<std::string, Verb> _verbs;
  std::vector<Line> _lines;
  std::size_t _next = 0;
};

}  // namespace game
