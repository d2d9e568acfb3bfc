/*
 * Finds stage events by polling: each Check compares the current stage state with what the
 * previous one remembered and writes a trace line for every difference. _known holds one entry for
 * each strategy seen, with the id that ties its created, ended and destroyed lines together.
 * Changes that come and go between two checks leave no line.
 */
#include "game/debug/StageWatcher.h"
#include "game/core/GameKinds.h"

#include <algorithm>

#include "engine/scene/scene.h"
#include "game/core/SystemConfig.h"
#include "game/debug/HeadlessTrace.h"
#include "game/stage/StrategyFactory.h"
#include "game/stage/StrategyManager.h"

namespace game {
namespace {
nlohmann::json point(glm::vec3 p) {
  return {p.x, p.y, p.z};
}
}  // namespace

// The scene's systems keep this pointer and the trace's address, so both objects must outlive the
// scene's updates. Copying canShoot here makes the first line report a change, not the starting
// value.
void StageWatcher::Attach(engine::Scene& scene, HeadlessTrace& trace) {
  _trace = &trace;
  _canShoot = SystemConfig::canShoot;
  scene.addSystem(engine::Phase::Physics, [this](float) { Check(); });
  scene.addSystem(engine::Phase::Render, [this](float) { Check(); });
}

void StageWatcher::Check() {
  if (_canShoot != SystemConfig::canShoot) {
    _canShoot = SystemConfig::canShoot;
    _trace->Write({{"canShoot", _canShoot}});
  }
  StrategyManager& stage = StrategyManager::GetInstance();

  for (auto& k : _known) k.seen = false;
  for (const auto& owned : stage.strategies()) {
    const StrategyBase* s = owned.get();
    auto it =
        std::find_if(_known.begin(), _known.end(), [s](const Known& k) { return k.strategy == s; });
    if (it == _known.end()) {
      const auto* factory = dynamic_cast<const StrategyFactory*>(s);
      nlohmann::json made = {{"event", "created"},
                             {"id", _nextId},
                             {"pattern", factory ? factory->StrategyType() : -1},
                             {"type", NumberOf(s->functionType())}};
      if (s->stepData()) made["step"] = s->stepData()->step;
      _trace->Write({{"strategy", made}});
      // push_back may move the vector's storage, so the iterator is taken afresh afterwards. A
      // strategy that has already ended when first seen gets its ended line in the same pass.
      _known.push_back({s, _nextId++, false, true});
      it = _known.end() - 1;
    }
    it->seen = true;
    if (s->IsEnded() && !it->ended) {
      it->ended = true;
      _trace->Write({{"strategy", {{"event", "ended"}, {"id", it->id}}}});
    }
  }
  // Entries still unseen are no longer in the stage's list. Their strategy pointers may dangle, so
  // only the id is used here.
  for (const auto& k : _known)
    if (!k.seen) _trace->Write({{"strategy", {{"event", "destroyed"}, {"id", k.id}}}});
  std::erase_if(_known, [](const Known& k) { return !k.seen; });

  if (_moving != stage.isMovingGun()) {
    _moving = stage.isMovingGun();
    const engine::Object* gun = stage.gunRoot();
    const glm::vec3 at = gun ? gun->position() : glm::vec3(0.0f);
    if (_moving)
      _trace->Write(
          {{"gunTravel",
            {{"event", "start"}, {"from", point(at)}, {"to", point(stage.nextGunPosition())}}}});
    else
      _trace->Write({{"gunTravel", {{"event", "end"}, {"at", point(at)}}}});
  }
}

}  // namespace game
