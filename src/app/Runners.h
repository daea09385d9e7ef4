#pragma once

#include "app/Options.h"

namespace crossrace::app {

// What crossrace does, by the command line. Each returns the exit status.
int RunHeadlessFrames(const Options& options);
int RunHeadlessMatch(const Options& options);
int RunHeadlessOnlineMatch(const Options& options);
// The same match reached through the menu and the lobby's screens.
int RunHeadlessLobbyMatch(const Options& options);
int RunScreenshot(const Options& options);
int RunWindow(const Options& options);
int RunReplay(const Options& options);        // headless here, the window through the module
int RunVerify(const Options& options);
int RunReplayWindow(const Options& options);  // in the window module

}  // namespace crossrace::app
