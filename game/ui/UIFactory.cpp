#include "game/ui/UIManager.h"

namespace game {

std::unique_ptr<UIBase> UIFactory::getUI(int) {
  // The screens register here as they are built; an id without a screen gives none, and the
  // manager logs it.
  return nullptr;
}

}  // namespace game
