#include "scenes/HistoryScreens.h"

#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/Ui.h"
#include "shell/HistoryController.h"
#include "shell/LeaderboardController.h"
#include "shell/PanelNavigator.h"

namespace crossrace::scenes {

using engine::Object;
using Style = ui::Style;
using Align = engine::Text::Align;

namespace {

// The pop-up's frame: title, back button, status line and page arrows.
struct Frame {
    Object* root = nullptr;
    Object* panel = nullptr;
    engine::Text* status = nullptr;
    engine::Text* page = nullptr;
    std::vector<Object*> pageButtons;
};

template <typename Controller>
Frame BuildFrame(Object* canvas, PanelNavigator* navigator, const ClickSound& click, const std::string& name,
                 const std::string& title, Controller* controller) {
    Frame f;
    f.panel = ui::PopUp(canvas, name, {920, 1240});
    f.root = f.panel->parent();
    ui::Label(f.panel, "Title", title, {0, 540}, {600, 90}, 56)->bold = true;
    engine::Button* back = ui::IconButton(f.panel, "BackButton", "ui/icon_back", "<", {-370, 540}, 110,
                                          click([root = f.root] { root->SetActive(false); }));
    f.status = ui::Label(f.panel, "Status", "", {0, -450}, {820, 80}, 34, Style::muted);
    for (int step : {-1, 1})
        f.pageButtons.push_back(ui::SecondaryButton(f.panel, step < 0 ? "PreviousPage" : "NextPage",
                                                    step < 0 ? "<" : ">", {300.0f * step, -545}, {140, 96},
                                                    click([controller, step] { controller->OnClick_Page(step); }))
                                    ->gameObject());
    f.page = ui::Label(f.panel, "Page", "", {0, -545}, {300, 80}, 38, Style::muted);
    navigator->Add(f.root, back);
    return f;
}

}  // namespace

void HistoryScreens::OpenHistory() const {
    history->SetActive(true);
    historyController->Open();
}

void HistoryScreens::OpenLeaderboard() const {
    leaderboard->SetActive(true);
    leaderboardController->Open();
}

HistoryScreens BuildHistoryScreens(Object* canvas, PanelNavigator* navigator, const ClickSound& click) {
    HistoryScreens s;
    Object* owner = ui::Node(canvas, "HistoryControllers", {0, 0}, {0, 0});

    auto* history = owner->AddComponent<HistoryController>();
    Frame h = BuildFrame(canvas, navigator, click, "History", "History", history);
    for (int row = 0; row < HistoryController::kRows; ++row) {
        float y = 410.0f - 150.0f * static_cast<float>(row);
        std::string n = std::to_string(row);
        Object* panel = ui::Panel(h.panel, "Row" + n, {0, y}, {860, 136}, Style::panelLight, 24)->gameObject();
        history->rowPanels.push_back(panel);
        engine::Text* summary = ui::Label(panel, "Summary", "", {-115, 28}, {610, 56}, 32, Style::text, Align::Left);
        summary->wrap = false;
        summary->shrinkToFit = true;
        history->summaries.push_back(summary);
        history->details.push_back(
            ui::Label(panel, "Details", "", {-115, -28}, {610, 56}, 32, Style::muted, Align::Left));
        engine::Button* replay =
            ui::MenuButton(panel, "Replay", "Replay", {320, 0}, {190, 96},
                           click([history, row] { history->OnClick_Replay(row); }), "", Style::accent, 34);
        replay->gameObject()->SetActive(false);
        history->replayButtons.push_back(replay->gameObject());
    }
    history->statusText = h.status;
    history->pageText = h.page;
    history->pageButtons = h.pageButtons;
    s.history = h.root;
    s.historyController = history;

    auto* leaders = owner->AddComponent<LeaderboardController>();
    Frame l = BuildFrame(canvas, navigator, click, "Leaderboard", "Leaderboard", leaders);
    ui::Label(l.panel, "Caption", "This week's prizes won", {0, 460}, {800, 56}, 32, Style::muted);
    for (int row = 0; row < LeaderboardController::kRows; ++row) {
        float y = 380.0f - 76.0f * static_cast<float>(row);
        engine::Text* text =
            ui::Label(l.panel, "Leader" + std::to_string(row), "", {0, y}, {800, 70}, 38, Style::text, Align::Left);
        text->shrinkToFit = true;
        leaders->rows.push_back(text);
    }
    ui::Panel(l.panel, "Divider", {0, -330}, {820, 4}, Style::panelLight, 2);
    engine::Text* own = ui::Label(l.panel, "Own", "", {0, -380}, {800, 70}, 38, Style::accent, Align::Left);
    own->bold = true;
    leaders->ownText = own;
    leaders->statusText = l.status;
    leaders->pageText = l.page;
    leaders->pageButtons = l.pageButtons;
    s.leaderboard = l.root;
    s.leaderboardController = leaders;
    return s;
}

}  // namespace crossrace::scenes
