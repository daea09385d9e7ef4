#pragma once

#include "scenes/OfflineSetupScreen.h"

namespace engine {
class Object;
}

namespace crossrace {
class HistoryController;
class LeaderboardController;
class PanelNavigator;
}  // namespace crossrace

namespace crossrace::scenes {

// The menu's History and Leaderboard, each a hidden pop-up of the canvas that
// loads from the web service when opened; Esc closes them.
struct HistoryScreens {
    engine::Object* history = nullptr;
    HistoryController* historyController = nullptr;
    engine::Object* leaderboard = nullptr;
    LeaderboardController* leaderboardController = nullptr;

    void OpenHistory() const;
    void OpenLeaderboard() const;
};

HistoryScreens BuildHistoryScreens(engine::Object* canvas, PanelNavigator* navigator, const ClickSound& click);

}  // namespace crossrace::scenes
