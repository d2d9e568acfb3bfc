#pragma once
/// The one behaviour the game's scene carries for the whole run: it brings every service up in a
/// fixed order, hands the clock to the stage flow and the screens each frame and physics step,
/// hosts every timed sequence, and turns the breaking of a struck target into the move to the
/// next step. It is the game's composition root, so it stands above every folder it wires.

#include <any>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/time/sequence.h"
#include "game/ui/SaveNotice.h"

namespace game {

class StrategyManager;

class GameManager : public engine::Behaviour {
 public:
  /// The running instance; null until one has started. Never creates one.
  static GameManager* GetInstance();
  /// Forgets the running instance (between tests).
  static void ResetInstance();

  /// The start-up order; called once from the start handler.
  void Init();
  /// The fracturing kit's callback when a chunk of the current target breaks off.
  void ChunkDetach(const std::any& collisionInfo);
  void FreeDetach();
  void OnEveryChunkDetach();
  /// The start-up analytics events "af_open", "af_Login" and "af_RoleLogin", 0.2 s after start.
  static engine::Sequence send();
  /// The first-play report, started each time the main HUD is shown: 0.2 s later, if the player
  /// has never played, "af_Create_role" is sent and "firstGame" = 1 stored.
  static engine::Sequence sendFirstGame();

  /// The platform clock at the last frame and the last frame's length, whole milliseconds.
  int time = 0;
  int deltaTime = 0;
  /// The stage flow, from start-up step 4 on.
  engine::Handle<StrategyManager> strategyManager;

  std::string_view kindName() const override { return "GameManager"; }

 protected:
  void onStart() override;
  void onUpdate(float delta) override;
  void onFixedUpdate(float step) override;
  void onDestroy() override;
  bool receiveMessage(std::string_view method, const std::any& argument) override;

 private:
  engine::Sequence GotoNext();
  bool _isGotoNext = false;
  // The notice of a configuration that cannot be read is put up once.
  bool _configErrorShown = false;
  SaveNotice _saveNotice;
};

/// Milliseconds from float seconds the way the frame loop hands them on: multiplied in single
/// precision and truncated toward zero (16.9 ms → 16, 1.2345 s → 1234).
int ToWholeMilliseconds(float seconds);

/// Connects the calls that go up the game's layers, each a hook of the lower folder: the gun's
/// milestone steps and the player's events to the analytics side, a payment's "+N" to the
/// floating tips, and the stage flow's screens, gun and target to the screens, the gun and the
/// break that moves the game on.
void ConnectGameLayers();

/// Registers the game's component kinds with the template reader ("GameManager", the cameras')
/// and connects the game's layers (ConnectGameLayers).
void RegisterGameComponents();

/// Puts every process-wide manager and setting of the game back as a fresh process has them, so
/// a second game in the same process (a test, a bench, a fuzz input) plays exactly as the first.
/// Call it once the scene the game played in is gone. What the program registers once before
/// its first game (component kinds, RegisterGameComponents' milestone and login hooks) stays,
/// and so does the random stream, which every start seeds again.
void ResetSharedState();

}  // namespace game
