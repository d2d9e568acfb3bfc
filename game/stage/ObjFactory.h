#pragma once
/// Makes the obstacle strategy of a step.

#include <memory>

#include "game/stage/StrategyBase.h"

namespace game {

class ObjFactory {
 public:
  /// A new strategy for the pattern type `type` (a step's obstacle_strategy), in the default
  /// state; never null.
  static std::unique_ptr<StrategyBase> GetStrategy(int type, StrategyManager& manager);
};

}  // namespace game
