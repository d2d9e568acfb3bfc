/*
 * Emits, moves and ages particles in world space. Entering a scene lists the emitter there and may
 * start a play; play() only resets the state, and simulate() then ages and moves the old particles
 * before emit() adds new ones.
 */
#include "engine/render/particles.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/render/scene_state.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {
// Shorter plays would make a looping emitter spin on one frame.
constexpr float kShortestDuration = 1e-3f;
}  // namespace

void ParticleEmitter::onEnterScene() {
  render_detail::sceneState(*object().scene()).emitters.emplace_back(this);
  if (_settings.playOnAwake) play();
}

void ParticleEmitter::play() {
  _particles.reserve(static_cast<std::size_t>(std::max(_settings.maxParticles, 0)));
  _emitting = true;
  _burstDue = true;
  _playTime = 0.0f;
  _owed = 0.0f;
  // Zero would stay zero through the shifts and xors of random(), so a zero seed is replaced.
  _random = _settings.seed != 0 ? _settings.seed : 0x9e3779b9u;
}

void ParticleEmitter::stop(bool clear) {
  _emitting = false;
  _burstDue = false;
  if (clear) _particles.clear();
}

float ParticleEmitter::random() {
  // xorshift32: tiny, and the same on every platform.
  _random ^= _random << 13;
  _random ^= _random >> 17;
  _random ^= _random << 5;
  // The top 24 bits fit a float exactly, so the result lies in 0..1 with 1 excluded.
  return static_cast<float>(_random >> 8) * (1.0f / 16777216.0f);
}

void ParticleEmitter::emit(int count) {
  const auto room = static_cast<std::size_t>(std::max(_settings.maxParticles, 0));
  const glm::vec3 origin = hasObject() ? object().position() : glm::vec3(0.0f);
  const glm::quat turn = hasObject() ? object().rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Equal steps of cosine cover equal areas of a sphere, so the cosine is drawn evenly: from 1
  // down towards 0 for a spread of 90, towards -1 for 180.
  const float lowestCos = std::cos(glm::radians(std::clamp(_settings.spread, 0.0f, 180.0f)));
  for (int i = 0; i < count && _particles.size() < room; ++i) {
    // Uniform over the cap of directions within `spread` of +z.
    const float cosTheta = 1.0f - random() * (1.0f - lowestCos);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = glm::two_pi<float>() * random();
    const glm::vec3 local(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    Particle p;
    p.position = origin;
    p.velocity = turn * local * _settings.speed;
    p.color = _settings.startColor;
    p.size = _settings.size;
    p.lifetime = _settings.lifetime;
    _particles.push_back(p);
  }
}

void ParticleEmitter::simulate(float seconds) {
  if (!(seconds > 0.0f)) return;
  const glm::vec3 fall(0.0f, -_settings.gravity * seconds, 0.0f);
  for (std::size_t i = 0; i < _particles.size();) {
    Particle& p = _particles[i];
    p.age += seconds;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap and `i` stays put, so that one is aged next.
      p = _particles.back();
      _particles.pop_back();
      continue;
    }
    p.velocity += fall;
    p.position += p.velocity * seconds;
    ++i;
  }

  const float duration = std::max(_settings.duration, kShortestDuration);
  float left = seconds;
  while (_emitting && left > 0.0f) {
    if (_burstDue) {
      _burstDue = false;
      emit(_settings.burstCount);
    }
    // Steps stop at the play's end: 2.5 seconds of a fresh loop of duration 1 run as 1, 1 and 0.5,
    // each after a burst.
    const float step = std::min(left, duration - _playTime);
    // Fractions carry over: at rate 10 a step of 0.25 owes 2.5 and emits 2, and the next owes 3
    // and emits 3.
    _owed += std::max(_settings.rate, 0.0f) * step;
    const float whole = std::floor(_owed);
    _owed -= whole;
    emit(static_cast<int>(whole));
    _playTime += step;
    left -= step;
    if (_playTime >= duration) {
      _playTime = 0.0f;
      if (_settings.loop)
        _burstDue = true;
      else
        _emitting = false;
    }
  }
}

}  // namespace engine
