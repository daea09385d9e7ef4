#include "state/GameManager.h"

namespace crossrace {

GameManager& GameManager::Instance() {
    // Main thread only; made on the first call and never replaced.
    static GameManager* instance = new GameManager();
    return *instance;
}

}  // namespace crossrace
