/*
 * Registers one live holder of the avatar pictures; OnDestroy clears the pointer only for that
 * holder, so a duplicate's end leaves it registered.
 */
#include "state/StaticProfilePicManager.h"

#include "platform/core/Engine.h"
#include "state/GameManager.h"

namespace crossrace {

void StaticProfilePicManager::Awake() {
    GameManager::Instance().MyProfileImage = defaultProfileSprite;
    if (instance && !instance->IsDestroyed()) {
        gameObject()->engine().Destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->engine().DontDestroyOnLoad(gameObject());
}

void StaticProfilePicManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace crossrace
