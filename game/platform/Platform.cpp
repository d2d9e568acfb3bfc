/*
 * Forwards to RegisterSDKManager, the one component kind registered here.
 */
#include "game/platform/Platform.h"

#include "game/platform/SDKManager.h"

namespace game {

void RegisterPlatformComponents() {
  RegisterSDKManager();
}

}  // namespace game
