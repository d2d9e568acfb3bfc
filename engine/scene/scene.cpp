/*
 * Runs the frame loop over a tree hung from one hidden root and governs how objects enter and
 * leave it. A new tree is linked, registered and then woken, and its behaviours join the per-frame
 * walk at the next snapshot. destroy flags and queues instead of freeing, and flushDestroyed
 * empties the queues at the end of tick, going through teardown for objects. Handlers may add or
 * destroy things while a list is being walked, so the lists hold handles that are tested again
 * after calling out.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/log/log.h"

namespace engine {

Scene::Scene() : _root(std::make_unique<Object>("<scene>")) {
  // Set directly so that the holder passes the same-scene checks in adopt and setParent.
  _root->_scene = this;
}

Scene::~Scene() {
  // Sequences may hold handles into the tree; they go before it.
  _sequences.clear();
  while (_root->childCount() > 0) destroyImmediate(*_root->child(_root->childCount() - 1));
}

Object& Scene::createObject(std::string name, Object* parent) {
  return adopt(std::make_unique<Object>(std::move(name)), parent);
}

Object& Scene::adopt(std::unique_ptr<Object> tree, Object* parent) {
  Object* owner = parent ? parent : _root.get();
  if (owner->_scene != this) {
    log::error("'{}' is not in this scene; '{}' goes to the top level", owner->name(),
               tree->name());
    owner = _root.get();
  }
  Object& ref = *tree;
  owner->adoptChild(std::move(tree));
  // The whole tree is registered before any of it wakes, so an awake handler finds its parents and
  // children already in the scene. If the tree is inactive, or goes under an inactive parent,
  // updateActivity sees no change and nothing wakes yet.
  ref.enterScene(this);
  // The tree was inactive as far as the scene knew; waking it fires awake and enable below.
  ref.updateActivity(false);
  return ref;
}

Object& Scene::instantiate(const Object& original, Object* parent) {
  return adopt(original.clone(), parent);
}

std::size_t Scene::rootCount() const {
  return _root->childCount();
}
Object* Scene::root(std::size_t index) const {
  return _root->child(index);
}

namespace {
// Checks an object before its descendants and skips an inactive one with its whole branch. The
// starting object is not tested, which keeps the hidden root out of the results. An object waiting
// to be destroyed can still be found.
Object* findFirst(const Object& from, std::string_view value, bool byTag) {
  for (std::size_t i = 0; i < from.childCount(); ++i) {
    Object* c = from.child(i);
    if (!c->activeSelf()) continue;
    if ((byTag ? c->tag() : c->name()) == value) return c;
    if (Object* below = findFirst(*c, value, byTag)) return below;
  }
  return nullptr;
}
}  // namespace

Object* Scene::find(std::string_view name) const {
  return findFirst(*_root, name, false);
}
Object* Scene::findWithTag(std::string_view tag) const {
  return findFirst(*_root, tag, true);
}

void Scene::findAll(const Object& from, std::string_view tag, std::vector<Object*>& out) const {
  for (std::size_t i = 0; i < from.childCount(); ++i) {
    Object* c = from.child(i);
    if (!c->activeSelf()) continue;
    if (c->tag() == tag) out.push_back(c);
    findAll(*c, tag, out);
  }
}

void Scene::findAllWithTag(std::string_view tag, std::vector<Object*>& out) const {
  findAll(*_root, tag, out);
}

void Scene::destroy(Object& object, float delay) {
  if (object._scene != this || &object == _root.get()) return;
  if (delay > 0.0f) {
    // No flag is set yet, so the object takes full part in frames until it falls due: at time 10 a
    // delay of 2 gives 12.
    _delayed.push_back({Handle<Object>(object), _clock.time + static_cast<double>(delay)});
    return;
  }
  // The flag keeps an object from being queued twice.
  if (object._destroyRequested) return;
  object._destroyRequested = true;
  _doomed.emplace_back(object);
}

void Scene::destroy(Component& component) {
  if (!component.hasObject() || component.object()._scene != this) return;
  if (component._destroyRequested) return;
  component._destroyRequested = true;
  _doomedComponents.emplace_back(&component);
}

void Scene::teardown(Object& object) {
  // Disable top-down, then destroy bottom-up, so children never outlive their parent's teardown.
  // Handles throughout: a destroy handler may destroy part of the tree itself.
  std::vector<Handle<Object>> order{Handle<Object>(object)};
  // The list grows as it is read, giving parents before children; walked backwards, it gives
  // children before parents.
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t c = 0; c < order[i]->childCount(); ++c) order.emplace_back(order[i]->child(c));
  std::vector<Handle<Behaviour>> behaviours;
  for (const auto& o : order) {
    // Flagged before any handler runs, so a destroy call from a handler on one of these objects
    // does not queue it again.
    o->_destroyRequested = true;
    for (std::size_t c = 0; c < o->componentCount(); ++c)
      if (auto* b = componentCast<Behaviour>(o->component(c))) behaviours.emplace_back(b);
  }
  for (auto& h : behaviours)
    if (Behaviour* b = h.get()) b->sleep();
  for (auto it = behaviours.rbegin(); it != behaviours.rend(); ++it)
    if (Behaviour* b = it->get(); b && b->_awoken) b->onDestroy();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (Object* o = it->get())
      for (std::size_t c = 0; c < o->componentCount(); ++c) o->component(c)->onDetach();
}

void Scene::destroyImmediate(Object& object) {
  if (object._scene != this || &object == _root.get()) return;
  Handle<Object> h(object);
  teardown(object);
  // A handler may already have destroyed the object, hence the second look through the handle. The
  // pointer release returns is dropped, and that frees the subtree.
  if (Object* o = h.get(); o && o->_parent) o->_parent->release(*o);
}

void Scene::clearNonPersistent() {
  // Going backwards keeps the remaining indices valid as objects are removed. If handlers remove
  // others as well, root's child gives null for an index past the end.
  for (std::size_t i = _root->childCount(); i-- > 0;) {
    Object* o = _root->child(i);
    if (o && !o->persistent()) destroyImmediate(*o);
  }
}

void Scene::registerBehaviour(Behaviour& behaviour) {
  if (behaviour._registered) return;
  behaviour._registered = true;
  _behaviours.emplace_back(&behaviour);
}

// The frame walks this copy, so registering a behaviour in mid-frame can grow _behaviours without
// disturbing the walk or joining it early.
void Scene::snapshotBehaviours() {
  std::erase_if(_behaviours, [](const Handle<Behaviour>& h) { return !h; });
  _walk.assign(_behaviours.begin(), _behaviours.end());
}

void Scene::ensureStarted(Behaviour& behaviour) {
  if (behaviour._started) return;
  // Set before the call, so onStart cannot run twice even if it leads back here. The behaviour may
  // be gone afterwards and is not touched again.
  behaviour._started = true;
  behaviour.onStart();
}

bool Scene::takesPart(const Behaviour& behaviour) {
  if (behaviour._destroyRequested || !behaviour._enabled || !behaviour.hasObject() ||
      !behaviour.object().scene())
    return false;
  // One walk up the tree for what activeInHierarchy() and destroyed() would each walk.
  for (const Object* o = &behaviour.object(); o; o = o->_parent)
    if (!o->_active || o->_destroyRequested) return false;
  return true;
}

void Scene::addSystem(Phase phase, std::function<void(float)> system) {
  _systems.push_back({phase, std::move(system)});
}

void Scene::tick(float delta) {
  _clock.deltaTime = delta > 0.0f ? std::min(delta, _clock.maximumDeltaTime) : 0.0f;
  _clock.time += static_cast<double>(_clock.deltaTime);
  _clock.frameCount += 1;
  const float dt = _clock.deltaTime;
  auto runSystems = [this](Phase phase, float length) {
    // The count is fixed at the start, so a system added during this pass waits for the next one.
    for (std::size_t i = 0, count = _systems.size(); i < count; ++i)
      if (_systems[i].phase == phase) _systems[i].run(length);
  };
  auto eachLive = [this](auto&& call) {
    for (auto& h : _walk) {
      Behaviour* b = h.get();
      // Tested anew for every call, because an earlier behaviour may have disabled or destroyed
      // this one. onStart may destroy it as well, hence the second test of the handle.
      if (!b || !takesPart(*b)) continue;
      ensureStarted(*b);
      if (h) call(*b);
    }
  };

  snapshotBehaviours();
  runSystems(Phase::Input, dt);

  const double step = static_cast<double>(_clock.fixedDeltaTime);
  _fixedAccumulator += static_cast<double>(dt);
  // With a step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. The small tolerance
  // lets a remainder that rounding left just short of a step count as one, and a step of zero or
  // less runs no physics instead of looping forever.
  while (step > 0.0 && _fixedAccumulator + 1e-9 >= step) {
    _fixedAccumulator -= step;
    _clock.fixedTime += step;
    eachLive([&](Behaviour& b) { b.onFixedUpdate(_clock.fixedDeltaTime); });
    runSystems(Phase::Physics, _clock.fixedDeltaTime);
  }

  eachLive([&](Behaviour& b) { b.onUpdate(dt); });
  _sequences.resumeFrame(_clock.time, _clock.frameCount);
  runSystems(Phase::Animation, dt);
  eachLive([&](Behaviour& b) { b.onLateUpdate(dt); });
  runSystems(Phase::Render, dt);
  _sequences.resumeEndOfFrame(_clock.time, _clock.frameCount);

  for (std::size_t i = 0; i < _delayed.size();) {
    if (_delayed[i].due <= _clock.time + 1e-6) {
      if (Object* o = _delayed[i].object.get()) destroy(*o);
      // The last entry fills the gap, so i stays put to examine it next. The destroy above only
      // queues the object, and the flush below removes it in this same frame.
      _delayed[i] = _delayed.back();
      _delayed.pop_back();
    } else {
      ++i;
    }
  }
  flushDestroyed();
}

void Scene::flushDestroyed() {
  // Destroy handlers may destroy more; keep going until the frame is clean.
  while (!_doomed.empty() || !_doomedComponents.empty()) {
    std::vector<Handle<Component>> components;
    // Swapping the queue out lets handlers append to the member while this local list is walked;
    // what they add is taken in the next round.
    components.swap(_doomedComponents);
    for (auto& h : components) {
      Component* c = h.get();
      if (!c) continue;
      Object& owner = c->object();
      if (auto* b = componentCast<Behaviour>(c)) {
        b->sleep();
        // sleep may run a handler that destroys the component, so the handle is checked before
        // each further use.
        if (h && b->_awoken) b->onDestroy();
      }
      if (!h) continue;
      c->onDetach();
      std::erase_if(owner._components, [c](const auto& owned) { return owned.get() == c; });
    }
    std::vector<Handle<Object>> doomed;
    doomed.swap(_doomed);
    for (auto& h : doomed)
      if (Object* o = h.get()) destroyImmediate(*o);
  }
}

}  // namespace engine
