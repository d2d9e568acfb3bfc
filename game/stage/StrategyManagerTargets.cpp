// The stage flow's replacement of the target under the target root and of the gun model under
// "gunObj". Every sequence here runs on the GameManager and keeps its own arguments.

#include "engine/audio/audio.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"
#include "game/config/GameDataManager.h"
#include "game/config/ResManager.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/SystemConfig.h"
#include "game/player/PlayerInfoManager.h"
#include "game/stage/StrategyManager.h"

namespace game {
namespace {

// Walks from the last child down, so the indexes still to visit stay right if destroying a child
// takes it out of the list.
void DestroyChildren(engine::Object& parent) {
  engine::Scene* scene = parent.scene();
  if (!scene) return;
  for (std::size_t i = parent.childCount(); i-- > 0;) scene->destroy(*parent.child(i));
}

}  // namespace

// Starts the first of three chained sequences: clearTarget empties the root, RealResetTarget gets
// the template and continueTarget attaches the copy. Without a target root the request is dropped,
// not kept for later.
void StrategyManager::ResetTarget(int type, bool lieDown, bool isGold) {
  if (!_targetRoot) {
    Logger::LogWarning("no target root; target type {} is not put up", type);
    return;
  }
  StartSequence(clearTarget(type, lieDown, isGold));
}

void StrategyManager::ResetGun(int type) {
  StartSequence(RealResetGun(type));
}

// The handle is taken before the wait and tested after it, because the manager can be gone by then
// and StartSequence is one of its members.
engine::Sequence StrategyManager::clearTarget(int type, bool lieDown, bool isGold) {
  const engine::Handle<StrategyManager> self(this);
  if (engine::Object* root = _targetRoot.get()) DestroyChildren(*root);
  co_await engine::waitSeconds(0.02f);
  if (!self) co_return;
  StartSequence(RealResetTarget(type, lieDown, isGold));
}

engine::Sequence StrategyManager::RealResetTarget(int type, bool lieDown, bool isGold) {
  const engine::Handle<StrategyManager> self(this);
  engine::Scene* scene = GameContext::scene;
  if (!scene) co_return;
  // The same type twice in a row loads once: the second copy comes from the template kept in
  // lastObj. The first call finds lastObj empty and has to load.
  if (type == lastType && lastObj) {
    StartSequence(continueTarget(type, &scene->instantiate(lastObj->root()), lieDown, isGold));
    co_return;
  }
  std::shared_ptr<engine::LoadRequest> request =
      isGold ? ResManager::GetResourcesSceneObjectAsync(SystemConfig::URL_TARGET_GOLD)
             : ResManager::GetTargetSceneObjectAsync(type);
  if (!request) {
    Logger::LogWarning("target type {} has no template; no target is put up", type);
    co_return;
  }
  co_await engine::waitFor(request);
  // This pause belongs to the load path only; a reused template goes up without it.
  if (isGold) co_await engine::waitSeconds(0.3f);
  // A load that did not finish or gave no template leaves lastObj and lastType as they were.
  if (!self || !request->isDone()) co_return;
  auto loaded = request->as<engine::Template>();
  if (!loaded) co_return;
  lastObj = std::move(loaded);
  // Read again after the wait: the copy goes into the scene playing now.
  if (!GameContext::scene) co_return;
  StartSequence(
      continueTarget(type, &GameContext::scene->instantiate(lastObj->root()), lieDown, isGold));
  lastType = type;
}

engine::Sequence StrategyManager::continueTarget(int type, engine::Handle<engine::Object> target,
                                                 bool lieDown, bool isGold) {
  engine::Object* root = _targetRoot.get();
  if (!target) co_return;
  if (!root) {
    Logger::LogError("the stage object 'Target' is gone; the new target is dropped");
    // The copy has no parent under the target root yet, so it would stay in the scene by itself if
    // it were only forgotten.
    target->scene()->destroy(*target);
    co_return;
  }
  // The parent comes first, since the position and scale set below are relative to it.
  target->setParent(root, true);
  // Breaking this target is what advances the game.
  if (StageHooks::wireTarget) StageHooks::wireTarget(*target);
  if (!isGold) PlayerInfoManager::GetInstance().TargetType(type);
  // The root is turned, not the target, and with lieDown false its angle stays as it is.
  if (lieDown) root->setEulerAngles(glm::vec3(0.0f, 0.0f, 90.0f));
  if (const TargetData* data = GameDataManager::GetInstance().GetTargetData(type)) {
    target->setLocalPosition(data->position);
    target->setLocalScale(data->scale);
  } else {
    target->setLocalPosition(glm::vec3(0.0f));
  }
  co_await engine::nextFrame();
}

// Loads the model, then the sound. After the first wait the manager's members are used, so self is
// tested; after the second only the local source handle is touched.
engine::Sequence StrategyManager::RealResetGun(int type) {
  const engine::Handle<StrategyManager> self(this);
  std::shared_ptr<engine::LoadRequest> request = ResManager::GetGunSceneObjectAsync(type);
  co_await engine::waitFor(request);
  if (!self) co_return;
  // The gun finds its sound player on the gun root when it starts, so the player is there first.
  engine::Handle<engine::AudioSource> source;
  if (engine::Object* root = _gunRoot.get()) {
    source = root->getComponent<engine::AudioSource>();
    if (!source) source = &root->addComponent<engine::AudioSource>();
  }
  auto loaded = request ? request->as<engine::Template>() : nullptr;
  if (!loaded) Logger::LogWarning("gun type {} has no template; the gun model stays", type);
  engine::Object* holder = gunObj.get();
  if (loaded && holder && holder->scene()) {
    // The old model goes only once the new template is there, so a failed load does not leave the
    // holder empty.
    DestroyChildren(*holder);
    engine::Object& model = holder->scene()->instantiate(loaded->root(), holder);
    if (StageHooks::armGun) StageHooks::armGun(model, type);
  }

  if (!source) co_return;
  const auto clipPath = ResManager::GetAudioClipPath(type);
  std::shared_ptr<engine::LoadRequest> clipRequest =
      clipPath && GameContext::resources
          ? GameContext::resources->loadAsync<engine::AudioClip>(*clipPath)
          : nullptr;
  co_await engine::waitFor(clipRequest);
  // An unfinished request keeps the old clip, while a finished one without an audio clip clears it
  // below.
  if (!source || !clipRequest || !clipRequest->isDone()) co_return;
  auto clip = clipRequest->as<engine::AudioClip>();
  source->setClip(clip ? std::make_shared<engine::AudioClip>(*clip) : nullptr);
}

}  // namespace game
