#pragma once

namespace engine {
class Engine;
}

namespace crossrace::scenes {

// One builder per scene; RegisterAllScenes hands them to the engine.
void BuildStartScene(engine::Engine& engine);
void BuildOfflinePlayScene(engine::Engine& engine);
void BuildTerminateModeScene(engine::Engine& engine);
void BuildLoginScene(engine::Engine& engine);
void BuildMenuScene(engine::Engine& engine);
void BuildLobbyScene(engine::Engine& engine);

}  // namespace crossrace::scenes
