#pragma once
/// Writes the stage flow's events to the headless trace as it sees them after every physics step
/// and at the end of every frame: strategies created, ended and destroyed, the gun's travel
/// start and end with positions, and changes of the shot permission.

#include <cstdint>
#include <vector>

namespace engine {
class Scene;
}

namespace game {

class HeadlessTrace;
class StrategyBase;

class StageWatcher {
 public:
  /// Watches the stage flow of `scene` into `trace` for the rest of the run.
  void Attach(engine::Scene& scene, HeadlessTrace& trace);

 private:
  struct Known {
    const StrategyBase* strategy;
    int id;
    bool ended;
    bool seen;
  };
  void Check();

  HeadlessTrace* _trace = nullptr;
  std::vector<Known> _known;
  int _nextId = 1;
  bool _canShoot = true;
  bool _moving = false;
};

}  // namespace game
