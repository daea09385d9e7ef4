/*
 * Creates the single player record and announces sign-in changes. Both setters stay silent for an
 * equal value, and store before calling SignInChanged, so listeners read the new value.
 */
#include "state/GameManager.h"

namespace crossrace {

GameManager& GameManager::Make() {
    instance_ = new GameManager();
    return *instance_;
}

void GameManager::SetMyPlayFabId(std::string id) {
    if (id == myPlayFabId_) return;
    myPlayFabId_ = std::move(id);
    SignInChanged();
}

void GameManager::SetNetworkAuthenticationToken(std::optional<std::string> token) {
    if (token == networkAuthenticationToken_) return;
    networkAuthenticationToken_ = std::move(token);
    SignInChanged();
}

}  // namespace crossrace
