#pragma once

#include <cstdint>
#include <functional>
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

// The menu's History: the signed-in player's last matches as the web service
// keeps them, a page of rows at a time, each with Replay, which fetches the
// relay's record of the match and has the window play it.
class HistoryController : public engine::Component {
public:
    static constexpr int kRows = 6;
    static constexpr const char* SignedOutText = "Sign in to see the matches you played online.";
    static constexpr const char* EmptyText = "No online matches yet.";

    struct Entry {
        std::string match, date, mode, outcome;
        int seats = 0, place = 0, points = 0;
        std::int64_t stake = 0;
        bool record = false;
    };

    std::vector<engine::Object*> rowPanels;      // hidden while empty
    std::vector<engine::Text*> summaries;        // date, mode, seats, stake
    std::vector<engine::Text*> details;          // place, points, what the stake came to
    std::vector<engine::Object*> replayButtons;  // shown for rows with a record
    engine::Text* statusText = nullptr;
    engine::Text* pageText = nullptr;
    std::vector<engine::Object*> pageButtons;  // shown when there is more than a page

    // Plays a match record file in the window; the window sets it. False when it could not.
    static inline std::function<bool(const std::string& file)> playRecord;

    void Open();
    void OnClick_Page(int step);
    void OnClick_Replay(int row);

    // The service's history reply; rows it cannot read are left out.
    static std::vector<Entry> Parse(const nlohmann::json& reply);
    static std::string Summary(const Entry& e);
    static std::string Details(const Entry& e);
    const std::vector<Entry>& entries() const { return entries_; }

private:
    engine::Routine I_Load();
    engine::Routine I_Replay(Entry entry);
    void Show();

    std::vector<Entry> entries_;
    int page_ = 0;
    bool busy_ = false;
};

}  // namespace crossrace
