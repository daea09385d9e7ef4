#include "scenes/OfflineSetupScreen.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/room/RoomClient.h"
#include "scenes/Art.h"
#include "scenes/Ui.h"
#include "shell/PanelNavigator.h"
#include "state/OfflineGamePlaySelectionUI.h"

namespace crossrace::scenes {

namespace {

using Refreshers = std::vector<std::function<void()>>;

constexpr float kPanelHeight = 1560;
// Indexed by the board position that PositionOfSeat returns, not by player number. The same index
// goes to art::SeatColour, so the two orders must agree.
const char* const kColourNames[4] = {"Red", "Green", "Yellow", "Blue"};

// An option button: the chosen one is the button that cannot be pressed,
// amber (its disabled tint) with a dark label.
Button* OptionButton(Object* parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                     float fontSize) {
    // The action stays empty here; the rows add theirs to onClick once the button exists.
    Button* b = ui::TextButton(parent, name, label, pos, size, {}, engine::Color::White(), fontSize);
    b->normalColor = Style::panelLight;
    b->hoverColor = engine::Color::Hex(0x3a5a91);
    b->pressedColor = Style::panel;
    b->disabledColor = Style::accent;
    return b;
}

// Being unpressable is itself the mark of the chosen option, so it cannot be chosen twice, and
// choosing another one makes it pressable again.
void ShowChoice(Button* b, bool chosen) {
    b->interactable = !chosen;
    ui::ButtonLabel(b)->color = chosen ? Style::background : Style::text;
}

// A caption and a row of options, one of which is chosen.
void ChoiceRow(Object* page, const std::string& name, const std::string& caption, float y,
               const std::vector<std::string>& labels, std::function<void(int)> choose,
               std::function<bool(int)> chosen, const ClickSound& click, const std::shared_ptr<Refreshers>& refresh) {
    ui::Label(page, name + "Caption", caption, {0, y + 90}, {800, 60}, 40)->bold = true;
    float width = 250, gap = 20;
    // Centres the row on x = 0: three labels give -270 * 2 / 2 = -270, so the buttons stand at
    // -270, 0 and 270. The count becomes a float before 1 is taken off, so an empty list cannot
    // wrap around.
    float left = -(width + gap) * (static_cast<float>(labels.size()) - 1) / 2;
    std::vector<Button*> buttons;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        Button* b = OptionButton(page, name + std::to_string(i), labels[i],
                                 {left + (width + gap) * static_cast<float>(i), y}, {width, 100}, 40);
        // The choice is stored before the refreshers run, because they read it back from the
        // selection. Holding the shared pointer keeps the list alive after the builders return.
        b->onClick += click([choose, i, refresh] {
            choose(static_cast<int>(i));
            for (auto& r : *refresh) r();
        });
        buttons.push_back(b);
    }
    // The buttons are captured by copy, since the local vector is gone when this runs. No option
    // is marked until the first refresh.
    refresh->push_back([buttons, chosen] {
        for (std::size_t i = 0; i < buttons.size(); ++i) ShowChoice(buttons[i], chosen(static_cast<int>(i)));
    });
}

// The seat-count buttons of a page: 2, 3 and 4 seats.
void SeatRow(Object* page, std::vector<Button*>& buttons, std::function<void(int)> choose, const ClickSound& click,
             const std::shared_ptr<Refreshers>& refresh) {
    ui::Label(page, "Caption", "Players", {0, 350}, {800, 60}, 44)->bold = true;
    for (int i = 0; i < 3; ++i) {
        Button* b = OptionButton(page, "Seats" + std::to_string(i + 2), std::to_string(i + 2),
                                 {-230.0f + 230.0f * i, 210}, {170, 170}, 80);
        // Passes the button's index, not its seat count: pressing "4" calls choose(2).
        b->onClick += click([choose, i, refresh] {
            choose(i);
            for (auto& r : *refresh) r();
        });
        // This vector is a member of the selection component, not a local, so the order here must
        // stay 2, 3, 4 seats to match the index given to choose.
        buttons.push_back(b);
    }
    // The selection component sets which one can be pressed; the labels follow.
    refresh->push_back([&buttons] {
        // Unlike ShowChoice, this reads interactable and never writes it. The reference to the
        // vector stays good as long as the selection component lives.
        for (Button* b : buttons) ui::ButtonLabel(b)->color = b->interactable ? Style::text : Style::background;
    });
}

Object* PageHead(Object* panel, const std::string& name, const std::string& title, const std::string& about,
                 const std::string& icon) {
    Object* page = ui::Node(panel, name, {0, 0}, panel->rect().sizeDelta);
    // Shifted right by 30 so that the title spans x from -280 to 340 and leaves room for the back
    // button centred at -370.
    ui::Label(page, "Title", title, {30, 680}, {620, 90}, 56)->bold = true;
    ui::ArtImage(page, "Icon", icon, {0, 550}, {120, 120});
    ui::Label(page, "About", about, {0, 450}, {800, 60}, 34, Style::muted);
    return page;
}

void TimerRow(Object* page, float y, OfflineGamePlaySelectionUI* s, const ClickSound& click,
              const std::shared_ptr<Refreshers>& refresh) {
    // Runs parallel to the labels below: index 1 stores 30, and 0 stands for no timer. Being
    // static, it can be used by the lambdas after this call returns, without a capture. A stored
    // value that is not in the table leaves no option marked.
    static constexpr std::array<int, 3> kSeconds = {15, 30, 0};
    ChoiceRow(page, "Timer", "Turn timer", y, {"15 s", "30 s", "None"},
              [s](int i) { s->SetTurnTimer(kSeconds[static_cast<std::size_t>(i)]); },
              [s](int i) { return s->turnTimerSeconds == kSeconds[static_cast<std::size_t>(i)]; }, click, refresh);
}

Object* BuildCpuPage(Object* panel, OfflineGamePlaySelectionUI* s, const ClickSound& click,
                     const std::shared_ptr<Refreshers>& refresh) {
    Object* page = PageHead(panel, "CpuPage", "Play vs Computer", "You against computer players.", "ui/icon_cpu");
    SeatRow(page, s->CPU_PlayerSelection, [s](int n) { s->SetNoOfPlayersFromVS_CPU(n); }, click, refresh);
    // Must keep the order of the labels below, which differ from the enum's names: "Quick" selects
    // Terminate.
    static constexpr std::array<SelectedGameMode, 3> kModes = {SelectedGameMode::Offline, SelectedGameMode::Terminate,
                                                                SelectedGameMode::Raid};
    ChoiceRow(page, "Mode", "Mode", -20, {"Classic", "Quick", "Raid"},
              [s](int i) { s->SetVersusComputerMode(kModes[static_cast<std::size_t>(i)]); },
              [s](int i) { return s->versusComputerMode == kModes[static_cast<std::size_t>(i)]; }, click, refresh);
    static constexpr std::array<BotStrength, 3> kStrengths = {BotStrength::Easy, BotStrength::Normal, BotStrength::Hard};
    ChoiceRow(page, "Strength", "Computer", -230, {"Easy", "Normal", "Hard"},
              [s](int i) { s->SetBotStrength(kStrengths[static_cast<std::size_t>(i)]); },
              [s](int i) { return s->botStrength == kStrengths[static_cast<std::size_t>(i)]; }, click, refresh);
    TimerRow(page, -440, s, click, refresh);
    return page;
}

// One line per player: the colour played and the name. This device's player
// sits at the first colour under its own name; each friend may type a name
// and, with three seats or more, take another friend's colour.
void PlayerRow(Object* page, int player, OfflineGamePlaySelectionUI* s, engine::Text* message,
               const ClickSound& click, const std::shared_ptr<Refreshers>& refresh) {
    // Rows stand at 50, -50, -150 and -250. The fourth ends at -300, just above the timer caption,
    // which starts at -320.
    float y = 50 - 100.0f * static_cast<float>(player);
    Object* row = ui::Node(page, "Player" + std::to_string(player + 1), {0, y}, {880, 100});
    // The refresher below uses swatch and colourName for every player; colour stays null for
    // player 0, whose colour is not a button.
    engine::Image* swatch = nullptr;
    engine::Text* colourName = nullptr;
    Button* colour = nullptr;
    if (player == 0) {
        swatch = ui::Panel(row, "Colour", {-350, 0}, {160, 86}, Style::panelLight, Style::radius);
        colourName = ui::Label(swatch->gameObject(), "Label", "", {0, 0}, {160, 86}, 34, Style::background);
        engine::Image* box = ui::Panel(row, "Name", {90, 0}, {620, 86}, Style::panel, Style::radius);
        engine::Text* name = ui::Label(box->gameObject(), "Text", engine::room::RoomClient::Instance().NickName,
                                       {0, 0}, {580, 86}, 40, Style::text, Align::Left);
        name->wrap = false;
        name->shrinkToFit = true;
    } else {
        colour = ui::TextButton(row, "Colour", "", {-350, 0}, {160, 86}, {}, engine::Color::White(), 34);
        colour->disabledColor = engine::Color::White();  // a colour that cannot change keeps its look
        swatch = colour->gameObject()->GetComponent<engine::Image>();
        colourName = ui::ButtonLabel(colour);
        colour->onClick += click([s, player, refresh] {
            s->NextSeatFor(player);
            for (auto& r : *refresh) r();
        });
        engine::InputField* field =
            ui::TextField(row, "Name", "Player " + std::to_string(player + 1), {90, 0}, {620, 86}, 40);
        field->characterLimit = static_cast<int>(OfflineGamePlaySelectionUI::kMaxNameLength);
        field->textComponent->shrinkToFit = true;  // sixteen wide letters are wider than the box
        // Filled in before the handler is attached, so this does not pass through SetTypedName.
        // The refreshers never rewrite the field, which leaves the player's typing alone.
        field->SetText(s->typedNames[static_cast<std::size_t>(player)]);
        field->onValueChanged += [s, player, message](const std::string& text) {
            s->SetTypedName(player, text);
            message->text.clear();
        };
    }
    colourName->bold = true;
    refresh->push_back([s, player, row, colour, swatch, colourName] {
        // The position depends on the seat count as well as on the player's seat, so it is worked
        // out again on each refresh. Rows beyond the count are hidden and skip the lookup.
        int seats = s->SeatCount();
        row->SetActive(player < seats);
        if (player >= seats) return;
        int position = OfflineGamePlaySelectionUI::PositionOfSeat(s->seatOf[static_cast<std::size_t>(player)], seats);
        swatch->color = art::SeatColour(position);
        colourName->text = kColourNames[position];
        colourName->color = Style::background;
        // With two seats there is just one friend, and so no other friend to trade colours with.
        if (colour) colour->interactable = seats >= 3;
    });
}

Object* BuildFriendsPage(Object* panel, OfflineGamePlaySelectionUI* s, const ClickSound& click,
                         const std::shared_ptr<Refreshers>& refresh) {
    Object* page = PageHead(panel, "FriendsPage", "Play with Friends", "Friends take turns on this device.",
                            "ui/icon_friends");
    // Created before the rows because their handlers keep this pointer. A problem stays on show
    // until a name is edited or a seat count is pressed on this page.
    engine::Text* message = ui::Label(page, "Message", "", {0, -530}, {800, 50}, 32, Style::danger);
    SeatRow(page, s->VS_PlayerSelection, [s, message](int n) {
        s->SetNoOfPlayersFromVS_Players(n);
        message->text.clear();
    }, click, refresh);
    for (int player = 0; player < OfflineGamePlaySelectionUI::kMaxPlayers; ++player)
        PlayerRow(page, player, s, message, click, refresh);
    TimerRow(page, -440, s, click, refresh);
    s->onProblem += [message](const std::string& problem) { message->text = problem; };
    return page;
}

}  // namespace

// Needs a screen returned by BuildOfflineSetupScreen, as a default one holds null pointers. The
// refresh comes last so that it shows the state SetCpuSelected leaves.
void OfflineSetupScreen::Open(bool versusComputer) const {
    screen->SetActive(true);
    cpuPage->SetActive(versusComputer);
    friendsPage->SetActive(!versusComputer);
    selection->SetCpuSelected(versusComputer);
    refresh();
}

OfflineSetupScreen BuildOfflineSetupScreen(Object* canvas, PanelNavigator* navigator, const ClickSound& click) {
    Object* screen = ui::Node(canvas, "OfflineGamePlaySelection", {0, 0}, {1080, 1920});
    ui::Overlay(screen, "Shade");
    Object* panel = ui::ArtPanel(screen, "Panel", {0, 0}, {920, kPanelHeight})->gameObject();
    auto* selection = screen->AddComponent<OfflineGamePlaySelectionUI>();
    // Comes before the pages are built, because PlayerRow copies typedNames into its fields just
    // once.
    selection->OfferLastSetUp();
    auto refresh = std::make_shared<Refreshers>();

    Object* cpu = BuildCpuPage(panel, selection, click, refresh);
    Object* friends = BuildFriendsPage(panel, selection, click, refresh);

    Button* back = ui::IconButton(panel, "BackButton", "ui/icon_back", "<", {-370, 680}, 110,
                                  click([screen] { screen->SetActive(false); }));
    ui::MenuButton(panel, "PlayButton", "Play", {0, -650}, {600, 140},
                   click([selection] { selection->OnClick_Play(); }), "", Style::accent, 56);
    navigator->Add(screen, back);
    screen->SetActive(false);
    // The order must follow the struct's fields: cpu and friends have the same type, so swapping
    // them would still compile.
    return {screen, cpu, friends, selection, [refresh] {
                for (auto& r : *refresh) r();
            }};
}

}  // namespace crossrace::scenes
