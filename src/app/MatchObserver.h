#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace crossrace {
class OfflinePlayerController;
}

namespace crossrace::app {

// Writes a line for every notable thing of a match: turns, rolls, moves,
// kills, pawns home, missed turns, seats out, and at the end the ranking
// screen as text.
class MatchObserver : public engine::Component {
public:
    std::FILE* out = stdout;
    // Also a line with the board's digest after every completed move.
    bool printDigests = false;

    // Hooks into the match controller and the pawns; call once the scene is built.
    void Attach();
    void PrintRanking();
    // Notes what changed on the seats since the last look (runs every frame).
    void Poll();

protected:
    void Update() override { Poll(); }

private:
    struct Seen {
        OfflinePlayerController* seat;
        std::string name;
        int maxTurns;
        bool playing;
    };
    void Line(const char* what, const std::string& text);
    static std::string Where(int index);
    std::vector<Seen> seen_;
    engine::Subscriptions subscriptions_;  // to the match and its pawns
};

}  // namespace crossrace::app
