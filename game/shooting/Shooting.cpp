/*
 * Ties the shooting behaviours and the fracturing kit to the rest of the game by name. Registered
 * factories let templates create the components, and a detached chunk reaches the sequence host as
 * a named message. Both detach functions read GameContext::sequenceHost when called, so an object
 * wired while it is null stays unwired until the call is repeated.
 */
#include "game/shooting/Shooting.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/fracture/fracture.h"
#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/NoticeConfig.h"
#include "game/core/NoticeDispatcher.h"
#include "game/core/SystemConfig.h"
#include "game/shooting/BulletMove.h"
#include "game/shooting/Debris.h"
#include "game/shooting/Prompt.h"

namespace game {
namespace {

constexpr const char* kChunkDetach = "ChunkDetach";

// The factory ignores the template's JSON, so a component made this way starts with T's own
// defaults.
template <class T>
void AddPlainKind(const char* name) {
  engine::component_kinds::add(
      name, [](engine::Object& object, const nlohmann::json&, const engine::ReadContext&) {
        object.addComponent<T>();
        return true;
      });
}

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
        // The fallback is the new component's own lifetime, so a template without the key keeps
        // the default.
        made.lifetime = engine::json::number(data, "lifetime", made.lifetime);
        // Without the key ResetFrame is not called at all, rather than called with 0.
        if (data.contains("frames")) made.ResetFrame(engine::json::integer(data, "frames", 0));
        return true;
      });
}

bool SetChunkDetachCallback(engine::Object& fractured) {
  auto* kit = fractured.getComponent<engine::Fracturable>();
  if (!kit) return false;
  // The GameManager is the game's sequence host from the moment it starts.
  const engine::Behaviour* host = GameContext::sequenceHost;
  if (!host) {
    Logger::LogWarning("no GameManager runs; breaking '{}' does not call ChunkDetach",
                       fractured.name());
    return false;
  }
  // The kit gets the host's object name, not a pointer, so that name must still identify the host
  // when a chunk breaks off.
  kit->setDetachCallback(host->object().name(), kChunkDetach);
  return true;
}

bool CallChunkDetach() {
  engine::Behaviour* host = GameContext::sequenceHost;
  return host && host->object().sendMessage(kChunkDetach);
}

}  // namespace game
