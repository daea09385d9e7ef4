#pragma once

namespace crossrace::scenes {

inline constexpr const char* kStart = "start";
inline constexpr const char* kLogin = "login";
inline constexpr const char* kMenu = "menu";
inline constexpr const char* kLobby = "lobby";
inline constexpr const char* kOfflinePlay = "offlineplay";
inline constexpr const char* kTerminateMode = "Terminate Mode";

// Registers the builder of every scene with the engine.
void RegisterAllScenes();

}  // namespace crossrace::scenes
