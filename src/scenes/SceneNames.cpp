/*
 * Gives the engine each scene's builder under its name constant; a new scene needs its own line
 * here, pairing the name with the right builder.
 */
#include "scenes/SceneNames.h"

#include "platform/core/Engine.h"
#include "scenes/SceneBuilders.h"

namespace crossrace::scenes {

void RegisterAllScenes() {
    engine::Engine::RegisterScene(kStart, BuildStartScene);
    engine::Engine::RegisterScene(kOfflinePlay, BuildOfflinePlayScene);
    engine::Engine::RegisterScene(kTerminateMode, BuildTerminateModeScene);
    engine::Engine::RegisterScene(kLogin, BuildLoginScene);
    engine::Engine::RegisterScene(kMenu, BuildMenuScene);
    engine::Engine::RegisterScene(kLobby, BuildLobbyScene);
}

}  // namespace crossrace::scenes
