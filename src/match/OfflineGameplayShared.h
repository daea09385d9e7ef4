#pragma once

#include "state/TempGameManager.h"

// What the OfflineGameplay sources share; nothing else includes it.
namespace crossrace::offline_gameplay {

inline TempGameManager& Temp() { return *TempGameManager::instance; }

}  // namespace crossrace::offline_gameplay
