#include "game/shooting/Shooting.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <any>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "engine/fracture/fracture.h"
#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/debug/HeadlessTrace.h"
#include "game/debug/ScriptPlayer.h"
#include "game/shooting/BulletMove.h"
#include "game/shooting/Debris.h"
#include "game/shooting/Prompt.h"

namespace game {
namespace {

constexpr const char* kChunkDetach = "ChunkDetach";

template <class T>
void AddPlainKind(const char* name) {
  engine::component_kinds::add(
      name, [](engine::Object& object, const nlohmann::json&, const engine::ReadContext&) {
        object.addComponent<T>();
        return true;
      });
}

/// The HUD's rule for a tap on the shoot button, for the script's taps: accepted when the clock
/// has passed the next fire time and the stage allows shooting; the next fire time also moves on
/// whenever the stage begins a step.
class ShotRule {
 public:
  ShotRule() {
    NoticeDispatcher::GetInstance().Register(
        NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME,
        NoticeDataListener(this, &ShotRule::OnNoticeResetNextFire));
  }
  ~ShotRule() {
    NoticeDispatcher::GetInstance().Unregister(
        NoticeConfig::NOTICE_RESET_NEXT_FIRE_TIME,
        NoticeDataListener(this, &ShotRule::OnNoticeResetNextFire));
  }
  ShotRule(const ShotRule&) = delete;
  ShotRule& operator=(const ShotRule&) = delete;

  /// "" when accepted, else why not.
  std::string Tap(int tag) {
    const float now = Now();
    if (!(now > _nextFire)) return "fire rate";
    if (!SystemConfig::canShoot) return "canShoot";
    _nextFire = now + SystemConfig::fireRate;
    NoticeDispatcher::GetInstance().Notify(NoticeConfig::NOTICE_SHOOT, tag);
    return "";
  }
  void OnNoticeResetNextFire(int, const std::any&) { _nextFire = Now() + SystemConfig::fireRate; }

 private:
  static float Now() {
    return GameContext::scene ? static_cast<float>(GameContext::scene->clock().time) : 0.0f;
  }
  /// Game seconds, single precision as the HUD keeps it.
  float _nextFire = 0.0f;
};

}  // namespace

void RegisterShootingComponents() {
  AddPlainKind<BulletMove>("BulletMove");
  AddPlainKind<FollowTarget>("FollowTarget");
  AddPlainKind<Push>("Push");
  AddPlainKind<Wait>("Wait");
  AddPlainKind<Prompt>("Prompt");
  engine::component_kinds::add(
      "DestroyByTime",
      [](engine::Object& object, const nlohmann::json& data, const engine::ReadContext&) {
        auto& made = object.addComponent<DestroyByTime>();
        made.lifetime = engine::json::number(data, "lifetime", made.lifetime);
        if (data.contains("frames")) made.ResetFrame(engine::json::integer(data, "frames", 0));
        return true;
      });
}

bool SetChunkDetachCallback(engine::Object& fractured) {
  auto* kit = fractured.getComponent<engine::Fracturable>();
  if (!kit) return false;
  const engine::Behaviour* host = GameManager::GetInstance();
  if (!host) host = GameContext::sequenceHost;
  if (!host) {
    Logger::LogWarning(fmt::format("no GameManager runs; breaking '{}' does not call ChunkDetach",
                                   fractured.name()));
    return false;
  }
  kit->setDetachCallback(host->object().name(), kChunkDetach);
  return true;
}

bool CallChunkDetach() {
  engine::Behaviour* host = GameManager::GetInstance();
  if (!host) host = GameContext::sequenceHost;
  if (!host) return false;
  return host->object().sendMessage(kChunkDetach);
}

ScriptPlayer::Verb ShootVerb() {
  auto rule = std::make_shared<ShotRule>();
  return [rule](const std::vector<std::string>& args) -> std::string {
    int tag = 0;
    if (args.size() != 1) return "shoot takes <tag>: 0 plain, 1 super";
    const std::string& word = args.front();
    const auto [end, bad] = std::from_chars(word.data(), word.data() + word.size(), tag);
    if (bad != std::errc() || end != word.data() + word.size() || tag < 0 || tag > 1)
      return "the shot tag '" + word + "' is not 0 or 1";
    const std::string refused = rule->Tap(tag);
    if (!refused.empty())
      if (HeadlessTrace* trace = HeadlessTrace::Current())
        trace->Write({{"shotRefused", {{"tag", tag}, {"by", refused}}}});
    return "";
  };
}

void RegisterShootingScriptVerbs(ScriptPlayer& player) {
  player.AddVerb("shoot", ShootVerb());
}

}  // namespace game
