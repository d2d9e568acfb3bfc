#pragma once
/// The game's resource path rules (targets, bullets, guns, obstacles, audio clips) and the
/// loaders built on them. A rule that does not know a type gives none, and so does its loader.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Object;
class LoadRequest;
class Asset;
}  // namespace engine

namespace game {

/// A general loader of one resource by path.
class ResourceManager {
 public:
  /// Whatever resource `path` names, or null.
  static std::shared_ptr<const engine::Asset> LoadResource(std::string_view path);
};

class ResManager {
 public:
  static std::optional<std::string> GetTargetPath(int type);
  static std::optional<std::string> GetBulletPath(int type);
  static std::optional<std::string> GetGunPath(int type);
  static std::optional<std::string> GetObstaclePath(int type);
  static std::optional<std::string> GetAudioClipPath(int type);

  /// A new object in the scene (at the top level) made from the template at `path`; null when
  /// the resource is missing or not a template.
  static engine::Object* GetResourcesSceneObject(std::string_view path);
  /// Starts an asynchronous template load; the caller waits and instantiates.
  static std::shared_ptr<engine::LoadRequest> GetResourcesSceneObjectAsync(std::string_view path);
  static engine::Object* GetTargetSceneObject(int type);
  static std::shared_ptr<engine::LoadRequest> GetTargetSceneObjectAsync(int type);
  static engine::Object* GetBulletSceneObject(int type);
  static engine::Object* GetGunSceneObject(int type);
  static std::shared_ptr<engine::LoadRequest> GetGunSceneObjectAsync(int type);
  /// A new obstacle of that type, its own renderer painted in the obstacle colour
  /// (SystemConfig::OBSTACLE_COLOR, which PlayerInfoManager::ObsColor gives too); the coin
  /// (SystemConfig::OBSTACLE_TYPE_GOLD) keeps its gold.
  static engine::Object* GetObstacleSceneObject(int type);

 private:
  /// Paints the material of the renderer on `obj` itself (not its children's) in the obstacle
  /// colour, on a material of that renderer's own.
  static void changeMaterial(engine::Object& obj);
};

}  // namespace game
