#include "state/TempGameManager.h"

#include "platform/core/Engine.h"

namespace crossrace {

void TempGameManager::Awake() {
    if (instance && instance != this && !instance->IsDestroyed()) {
        gameObject()->engine().Destroy(this);
        return;
    }
    instance = this;
    gameObject()->engine().DontDestroyOnLoad(gameObject());
}

void TempGameManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void TempGameManager::LoadSceneBasedOnAddedIndex(const std::string& scenename) {
    gameObject()->engine().LoadScene(scenename);
}

}  // namespace crossrace
