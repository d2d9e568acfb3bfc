#pragma once
/// Every render component in one include, and the switch that makes them readable from
/// templates.

#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_components.h"
#include "engine/render/particles.h"
#include "engine/render/render_settings.h"

namespace engine {

/// Registers the template readers of MeshFilter, MeshRenderer, Light, Camera, ParticleEmitter and
/// Animator (component_kinds::add; the forms are in each component's header). Call once at
/// start-up, before templates load. Members of the wrong type or out of range are logged naming
/// the file and object and take their defaults; a reader refuses its component only when it
/// cannot be made at all (a MeshFilter with an unknown mesh, an Animator whose "states" is not a
/// list).
void registerRenderComponents();

}  // namespace engine
