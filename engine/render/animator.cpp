/*
 * Plays keyframed offsets on an object by layering them over its own transform. addState checks
 * and sorts the keys, play points a layer at a state, and each advance moves the layers' clocks,
 * samples them through offsetOf and hands the combined offset to apply. `_applied` remembers what
 * was last put on the object, so apply can take exactly that off again. Layers refer to states by
 * index into `_states`, with -1 for none.
 */
#include "engine/render/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/render/scene_state.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {

// A key scale of 0 would leave nothing to divide the offset back out of.
constexpr float kSmallestScale = 1e-4f;

}  // namespace

Animator::Animator(std::vector<AnimationState> states) {
  for (auto& state : states) addState(std::move(state));
}

void Animator::onEnterScene() {
  render_detail::sceneState(*object().scene()).animators.emplace_back(this);
}

// Applying the identity offset takes off whatever the animator last added, so the object is left
// with its own pose.
void Animator::onDetach() {
  apply(Offset{});
}

bool Animator::addState(AnimationState state) {
  if (state.name.empty()) {
    log::warn("an animation state without a name is left out");
    return false;
  }
  // Duration is a divisor in normalizedTime and offsetOf. The negated test also refuses NaN, for
  // which every comparison is false.
  if (!(std::isfinite(state.duration) && state.duration > 0.0f)) {
    log::warn("the animation state '{}' lasts {} s, not more than 0 s; it is left out", state.name,
              state.duration);
    return false;
  }
  if (state.keys.empty()) {
    log::warn("the animation state '{}' has no keys; it is left out", state.name);
    return false;
  }
  for (AnimationKey& key : state.keys) {
    if (!(key.at >= 0.0f && key.at <= 1.0f)) {
      // NaN is handled apart because std::clamp would pass it through, and the sort below needs
      // keys that compare properly.
      const float clamped = std::isnan(key.at) ? 0.0f : std::clamp(key.at, 0.0f, 1.0f);
      log::warn("a key of the animation state '{}' is at {}, outside 0..1; it is put at {}",
                state.name, key.at, clamped);
      key.at = clamped;
    }
    for (int axis = 0; axis < 3; ++axis) {
      if (std::abs(key.scale[axis]) < kSmallestScale) {
        log::warn("a key of the animation state '{}' scales by {}; {} is used", state.name,
                  key.scale[axis], kSmallestScale);
        key.scale[axis] = std::signbit(key.scale[axis]) ? -kSmallestScale : kSmallestScale;
      }
    }
    // slerp expects unit quaternions, and normalizing keeps the products built in advance and
    // apply pure rotations.
    key.rotation = glm::normalize(key.rotation);
  }
  // offsetOf searches the keys by binary search, so they must be in order. A stable sort keeps
  // keys with equal `at` in the order given, which allows a sudden jump between two poses.
  std::stable_sort(state.keys.begin(), state.keys.end(),
                   [](const AnimationKey& a, const AnimationKey& b) { return a.at < b.at; });
  for (auto& existing : _states) {
    if (existing.name == state.name) {
      // Replacing in place keeps every index, so a layer playing this name carries on with the new
      // keys at its old elapsed time.
      existing = std::move(state);
      return true;
    }
  }
  _states.push_back(std::move(state));
  return true;
}

const AnimationState* Animator::findState(std::string_view name) const {
  for (const auto& state : _states)
    if (state.name == name) return &state;
  return nullptr;
}

bool Animator::validLayer(int layer, const char* action) const {
  if (layer >= 0 && layer < kLayers) return true;
  log::warn("the animator of '{}' has no layer {} to {} (only 0..{})",
            hasObject() ? object().name() : std::string("?"), layer, action, kLayers - 1);
  return false;
}

bool Animator::play(std::string_view state, int layer, float normalizedTime) {
  if (!validLayer(layer, "play on")) return false;
  const AnimationState* found = findState(state);
  if (!found) {
    log::warn("the animator of '{}' has no state '{}' to play",
              hasObject() ? object().name() : std::string("?"), state);
    return false;
  }
  Layer& l = _layers[layer];
  // An index survives the reallocation of `_states` when addState appends; a pointer would not.
  l.state = static_cast<int>(found - _states.data());
  // Elapsed time is kept in seconds: starting a 2 s state at 0.25 sets 0.5. The object itself
  // moves at the next advance.
  l.elapsed =
      std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.0f) * found->duration : 0.0f;
  return true;
}

void Animator::stop(int layer) {
  if (validLayer(layer, "stop")) _layers[layer].state = -1;
}

bool Animator::isPlaying(int layer) const {
  if (layer < 0 || layer >= kLayers || _layers[layer].state < 0) return false;
  const AnimationState& state = _states[static_cast<std::size_t>(_layers[layer].state)];
  return state.loop || _layers[layer].elapsed < state.duration;
}

std::string_view Animator::currentState(int layer) const {
  if (layer < 0 || layer >= kLayers || _layers[layer].state < 0) return "";
  return _states[static_cast<std::size_t>(_layers[layer].state)].name;
}

float Animator::normalizedTime(int layer) const {
  if (layer < 0 || layer >= kLayers || _layers[layer].state < 0) return 0.0f;
  return _layers[layer].elapsed / _states[static_cast<std::size_t>(_layers[layer].state)].duration;
}

Animator::Offset Animator::offsetOf(const Layer& layer) const {
  const AnimationState& state = _states[static_cast<std::size_t>(layer.state)];
  float at = layer.elapsed / state.duration;
  // A loop keeps only the fraction, so 2.25 rounds sample at 0.25, and exactly 1 wraps to 0. Other
  // states stay at 1.
  at = state.loop ? at - std::floor(at) : std::min(at, 1.0f);
  const auto& keys = state.keys;
  const AnimationKey* from = &keys.front();
  const AnimationKey* to = from;
  if (at >= keys.back().at) {
    from = to = &keys.back();
  } else if (at > keys.front().at) {
    // Finds the first key later than `at`. The two tests above guarantee that it exists and has a
    // key before it.
    const auto next = std::upper_bound(keys.begin(), keys.end(), at,
                                       [](float t, const AnimationKey& k) { return t < k.at; });
    to = &*next;
    from = &*(next - 1);
  }
  if (from == to) return Offset{from->position, from->rotation, from->scale};
  // The divisor is above 0, since from->at <= at < to->at. With keys at 0 and 0.3, time 0.15 gives
  // u = 0.5.
  const float u = (at - from->at) / (to->at - from->at);
  // q and -q are the same rotation; flipping the sign when the dot product is negative makes the
  // blend take the shorter way round.
  const glm::quat target =
      glm::dot(from->rotation, to->rotation) < 0.0f ? -to->rotation : to->rotation;
  return Offset{glm::mix(from->position, to->position, u), glm::slerp(from->rotation, target, u),
                glm::mix(from->scale, to->scale, u)};
}

void Animator::advance(float seconds) {
  Offset total;
  for (Layer& layer : _layers) {
    if (layer.state < 0) continue;
    const AnimationState& state = _states[static_cast<std::size_t>(layer.state)];
    layer.elapsed += seconds;
    if (!state.loop) layer.elapsed = std::min(layer.elapsed, state.duration);
    const Offset o = offsetOf(layer);
    total.position += o.position;
    total.rotation = total.rotation * o.rotation;
    total.scale *= o.scale;
  }
  // Runs even when no layer plays: the total is then the identity, which is how a stopped layer's
  // offset comes off.
  apply(total);
}

void Animator::apply(const Offset& offset) {
  // Unchanged offsets leave the object alone, so a held pose does not drift by rounding.
  if (offset.position == _applied.position && offset.rotation == _applied.rotation &&
      offset.scale == _applied.scale)
    return;
  Object& o = object();
  // If 0.1 was applied and other code moved the object from 5.1 to 6.1, a new offset of 0.3 gives
  // 6.3, keeping that move.
  o.setLocalPosition(o.localPosition() - _applied.position + offset.position);
  // The old offset was multiplied on the right, so its inverse must go there too, before the new
  // one.
  o.setLocalRotation(o.localRotation() * glm::inverse(_applied.rotation) * offset.rotation);
  o.setLocalScale(o.localScale() / _applied.scale * offset.scale);
  _applied = offset;
}

}  // namespace engine
