#include "state/GameManager.h"

namespace crossrace {

GameManager& GameManager::Make() {
    instance_ = new GameManager();
    return *instance_;
}

}  // namespace crossrace
