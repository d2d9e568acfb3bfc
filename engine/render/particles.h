#pragma once
/// Particle emitters: bursts of small coloured points (sparks, shards, dust), simulated on the CPU
/// in world space and drawn by the renderer as camera-facing squares. The scene's animation phase
/// simulates every emitter on an active object; simulate() can also be called by hand.
///
/// One play runs for `duration` seconds: a burst of `burstCount` particles at its start, then
/// `rate` particles per second until its end; a looping emitter starts over then. Particles leave
/// from the object's world position within `spread` degrees of its +z at `speed`, fall under
/// `gravity` and die after `lifetime` seconds. Directions come from a generator seeded at play(),
/// so the same frames give the same particles.
///
/// Template form (every member optional):
///   { "type": "ParticleEmitter", "duration": 1, "loop": false, "playOnAwake": true,
///     "burst": 20, "rate": 0, "lifetime": 0.8, "speed": 3, "size": 0.1,
///     "color": [1, 0.8, 0.2, 1], "spread": 180, "gravity": 9.81, "maxParticles": 100,
///     "seed": 1 }

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

/// One live particle.
struct Particle {
  /// World units.
  glm::vec3 position{0.0f};
  /// World units per second.
  glm::vec3 velocity{0.0f};
  /// RGBA 0..1.
  glm::vec4 color{1.0f};
  /// Edge of its square, world units.
  float size = 0.1f;
  /// Seconds since it was emitted.
  float age = 0.0f;
  /// Seconds it lives in all.
  float lifetime = 1.0f;
};

/// An emitter of particles, simulated in world space.
class ParticleEmitter : public Cloneable<ParticleEmitter> {
 public:
  /// What an emitter is made with.
  struct Settings {
    /// Seconds one play emits for.
    float duration = 1.0f;
    /// Whether a play starts over at its end until stop().
    bool loop = false;
    /// Whether the emitter plays as soon as it enters a scene.
    bool playOnAwake = true;
    /// Particles emitted at once at the start of a play.
    int burstCount = 10;
    /// Particles per second during a play.
    float rate = 0.0f;
    /// Seconds each particle lives.
    float lifetime = 1.0f;
    /// World units per second at emission.
    float speed = 2.0f;
    /// World units.
    float size = 0.1f;
    /// RGBA 0..1.
    glm::vec4 startColor{1.0f};
    /// Largest angle from the object's +z a particle leaves at, degrees (180: every way).
    float spread = 180.0f;
    /// Downward (−y) acceleration, world units per second squared.
    float gravity = 0.0f;
    /// Particles alive at most; more are not emitted.
    int maxParticles = 100;
    /// Seed of the directions' generator.
    std::uint32_t seed = 1;
  };

  /// An emitter with the default settings.
  ParticleEmitter() = default;
  explicit ParticleEmitter(const Settings& settings) : _settings(settings) {}

  /// The settings; changes count from the next simulation step (the seed from the next play).
  const Settings& settings() const { return _settings; }
  Settings& settings() { return _settings; }

  /// Starts a play from its beginning (the first burst goes out at the next simulation step).
  void play();
  /// Stops emitting; live particles live out their lifetime unless `clear`.
  void stop(bool clear = false);
  /// Emitting, or particles still alive.
  bool isPlaying() const { return _emitting || !_particles.empty(); }
  /// Within a play (or a loop of plays) that has not been stopped.
  bool isEmitting() const { return _emitting; }

  /// Advances the simulation by `seconds` of game time: moves and ages the live particles, drops
  /// the dead, then emits what the play calls for.
  void simulate(float seconds);

  /// The live particles, in no particular order.
  const std::vector<Particle>& particles() const { return _particles; }

  std::string_view kindName() const override { return "ParticleEmitter"; }

 protected:
  void onEnterScene() override;

 private:
  void emit(int count);
  float random();

  Settings _settings;
  std::vector<Particle> _particles;
  bool _emitting = false;
  bool _burstDue = false;
  float _playTime = 0.0f;
  float _owed = 0.0f;
  std::uint32_t _random = 1;
};

}  // namespace engine
