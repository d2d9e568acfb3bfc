#pragma once
/// The camera behaviours' template kinds: "CamMove", "ShakeCamera" and "CameraFilter". Each
/// reads the members listed in its header, and "enabled" (true by default).

namespace game {

/// Registers the three kinds with the template reader.
void RegisterCameraComponents();

}  // namespace game
