#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace crossrace {

// The menu's Leaderboard: this week's top players by coins won in settled
// matches, from the web service's ledger, a page at a time, and the
// player's own place below them.
class LeaderboardController : public engine::Component {
public:
    static constexpr int kRows = 10;
    static constexpr const char* SignedOutText = "Sign in to see the week's leaders.";

    struct Row {
        std::int64_t place = 0;
        std::string name;
        std::int64_t won = 0;
    };
    struct Board {
        std::vector<Row> top;
        std::int64_t ownPlace = 0;  // 0: nothing won this week
        std::int64_t ownWon = 0;
    };

    std::vector<engine::Text*> rows;
    engine::Text* ownText = nullptr;
    engine::Text* statusText = nullptr;
    engine::Text* pageText = nullptr;
    std::vector<engine::Object*> pageButtons;  // shown when there is more than a page

    void Open();
    void OnClick_Page(int step);

    static Board Parse(const nlohmann::json& reply);
    static std::string RowText(const Row& row);
    static std::string OwnText(const Board& board);

private:
    engine::Routine I_Load();
    void Show();

    Board board_;
    int page_ = 0;
};

}  // namespace crossrace
