/*
 * Gives every pattern type, unknown ones included, a new StrategyFactory owned by the caller.
 */
#include "game/stage/ObjFactory.h"

#include "game/stage/StrategyFactory.h"

namespace game {

std::unique_ptr<StrategyBase> ObjFactory::GetStrategy(int type, StrategyManager& manager) {
  return std::make_unique<StrategyFactory>(manager, type);
}

}  // namespace game
