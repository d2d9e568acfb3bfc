#pragma once
/// What the rest of the game needs from shooting: the template kinds of its behaviours and the
/// wiring of a pre-fractured object to the GameManager.

namespace engine {
class Object;
}

namespace game {

/// Registers the template kinds "BulletMove", "DestroyByTime" ({"lifetime": s, "frames": n}),
/// "FollowTarget", "Push", "Wait" and "Prompt". Call once at start-up, before templates load.
void RegisterShootingComponents();

/// When `fractured` carries the fracturing kit's component, makes the blow that breaks one of its
/// chunks off call "ChunkDetach" of the object carrying the running GameManager (before one runs,
/// of the game's sequence host) and returns true; otherwise, or with neither, returns false.
bool SetChunkDetachCallback(engine::Object& fractured);
/// Calls "ChunkDetach" of the same object as a wired chunk breaking off would: the game moves on
/// once, however many such calls come while it does. False with neither host to call.
bool CallChunkDetach();

}  // namespace game
