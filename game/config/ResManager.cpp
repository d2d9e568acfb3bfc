/*
 * Turns a type number into a resource path, and a path into a scene object or a pending load.
 * Target and obstacle paths come from the tables of GameDataManager, so they are found only once
 * those documents have been read; bullet, gun and sound paths are fixed here. The loaders by type
 * pass their path rule to one of two shared helpers, which stop at null when the rule gives no
 * path. Nothing is cached here, so every call resolves its path again.
 */
#include "game/config/ResManager.h"

#include "engine/render/mesh_components.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "game/config/GameDataManager.h"
#include "game/core/GameContext.h"
#include "game/core/SystemConfig.h"

namespace game {

std::shared_ptr<const engine::Asset> ResourceManager::LoadResource(std::string_view path) {
  return GameContext::resources ? GameContext::resources->loadAny(path) : nullptr;
}

// The configured path is relative: an entry "a/b" gives "Prefabs/Target/a/b". A type without an
// entry and an entry without a path both give none.
std::optional<std::string> ResManager::GetTargetPath(int type) {
  const TargetData* data = GameDataManager::GetInstance().GetTargetData(type);
  if (!data || !data->path) return std::nullopt;
  return "Prefabs/Target/" + *data->path;
}

// Types 1 to 6 share one template, so 3 and 6 give the same path, while 0 and 7 give none.
std::optional<std::string> ResManager::GetBulletPath(int type) {
  if (type >= 1 && type <= 6) return std::string("Prefabs/Bullet/Bullet10");
  return std::nullopt;
}

// These ids are fixed in code, unlike the targets: a gun 7 added to the gun document gets no path
// until it has a case here.
std::optional<std::string> ResManager::GetGunPath(int type) {
  switch (type) {
    case 1:
      return "Prefabs/gunP/Tow_Cannon2_n";
    case 2:
      return "Prefabs/gunP/Tow_Gauss3_n";
    case 3:
      return "Prefabs/gunP/Tow_Laser2_n";
    case 4:
      return "Prefabs/gunP/Tow_Mortar3_n";
    case 5:
      return "Prefabs/gunP/Tow_Rocket2_2_n";
    case 6:
      return "Prefabs/gunP/Tow_Machinegun3_n";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ResManager::GetObstaclePath(int type) {
  // Tested before the table, so the coin needs no entry in the obstacle document. Its constant is
  // used as the whole path, with no prefix added.
  if (type == SystemConfig::OBSTACLE_TYPE_GOLD) return std::string(SystemConfig::URL_RAW_GOLD);
  const ObstacleBaseData* data = GameDataManager::GetInstance().GetObstacleBaseData(type);
  if (!data || !data->path) return std::nullopt;
  return "Prefabs/Obstacle/" + *data->path;
}

// Types 1 to 6 share three clips, each used by two types three apart: 2 and 5 both give
// "Audio/bu2". The single sounds start at 111, and the numbers between give none.
std::optional<std::string> ResManager::GetAudioClipPath(int type) {
  switch (type) {
    case 1:
    case 4:
      return "Audio/bu1";
    case 2:
    case 5:
      return "Audio/bu2";
    case 3:
    case 6:
      return "Audio/bu3";
    case 111:
      return "Audio/hits2";
    case 112:
      return "Audio/nohit";
    case 113:
      return "Audio/hit";
    case 114:
      return "Audio/finish";
    case 115:
      return "Audio/coin";
    case 116:
      return "Audio/changebox";
    default:
      return std::nullopt;
  }
}

engine::Object* ResManager::GetResourcesSceneObject(std::string_view path) {
  if (!GameContext::resources || !GameContext::scene) return nullptr;
  auto tpl = GameContext::resources->load<engine::Template>(path);
  if (!tpl) return nullptr;
  return &GameContext::scene->instantiate(tpl->root());
}

// Needs only the resources, not the scene, since nothing is instantiated here. The result is null
// when no resources are set, so a caller checks it before waiting on it.
std::shared_ptr<engine::LoadRequest> ResManager::GetResourcesSceneObjectAsync(
    std::string_view path) {
  if (!GameContext::resources) return nullptr;
  return GameContext::resources->loadAsync<engine::Template>(path);
}

namespace {
// Runs the path rule once and loads only when it gave a path: GetBulletPath with type 7 gives
// none, so the result is null and no load is tried.
template <class Rule>
engine::Object* sceneObjectBy(Rule rule, int type) {
  const auto path = rule(type);
  return path ? ResManager::GetResourcesSceneObject(*path) : nullptr;
}
template <class Rule>
std::shared_ptr<engine::LoadRequest> asyncBy(Rule rule, int type) {
  const auto path = rule(type);
  return path ? ResManager::GetResourcesSceneObjectAsync(*path) : nullptr;
}
}  // namespace

engine::Object* ResManager::GetTargetSceneObject(int type) {
  return sceneObjectBy(GetTargetPath, type);
}
std::shared_ptr<engine::LoadRequest> ResManager::GetTargetSceneObjectAsync(int type) {
  return asyncBy(GetTargetPath, type);
}
engine::Object* ResManager::GetBulletSceneObject(int type) {
  return sceneObjectBy(GetBulletPath, type);
}
engine::Object* ResManager::GetGunSceneObject(int type) {
  return sceneObjectBy(GetGunPath, type);
}
std::shared_ptr<engine::LoadRequest> ResManager::GetGunSceneObjectAsync(int type) {
  return asyncBy(GetGunPath, type);
}
engine::Object* ResManager::GetObstacleSceneObject(int type) {
  engine::Object* obj = sceneObjectBy(GetObstaclePath, type);
  // Painting comes after instantiation, so it works on the new object and leaves the coin out. The
  // null test must come first, as changeMaterial takes a reference.
  if (obj && type != SystemConfig::OBSTACLE_TYPE_GOLD) changeMaterial(*obj);
  return obj;
}

void ResManager::changeMaterial(engine::Object& obj) {
  // An object without a mesh renderer of its own is left as it is.
  if (auto* renderer = obj.getComponent<engine::MeshRenderer>())
    renderer->material().setColor(SystemConfig::OBSTACLE_COLOR);
}

}  // namespace game
