#include <memory>
#include <string>

#include "hud/ConnectionPanel.h"
#include "hud/ErrorPanelController.h"
#include "hud/MatchClockLabel.h"
#include "hud/RematchController.h"
#include "hud/WinPanelController.h"
#include "hud/WinnerCelebration.h"
#include "hud/WonPlayerCard.h"
#include "hud/WonUIController.h"
#include "match/MatchPauseHolder.h"
#include "match/MatchReplay.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "scenes/Art.h"
#include "scenes/BoardSceneParts.h"
#include "scenes/HelpScreen.h"
#include "scenes/Ui.h"
#include "state/TempGameManager.h"
#include "webapi/CurrentRoomInfoController.h"

namespace crossrace::scenes::boardscene {

using namespace engine;

namespace {

// A full-screen layer that dims what is under it and catches its clicks.
Object* Cover(Object* canvas, const std::string& name) { return ui::Overlay(canvas, name)->gameObject(); }

// A radius of 48 on a 96-unit square makes the button round. The icon name goes through art::Icon,
// which accepts lowercase letters alone; any other name gives a null sprite.
Image* IconButton(Object* parent, const std::string& name, const std::string& icon, Vec2 pos,
                  std::function<void()> onClick) {
    Image* bg = ui::Panel(parent, name, pos, {96, 96}, ui::Style::panelLight, 48);
    auto* b = bg->gameObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    b->onClick += std::move(onClick);
    ui::Picture(bg->gameObject(), "Icon", art::Icon(icon), {0, 0}, {60, 60});
    return bg;
}

CurrentRoomInfoController* BuildPrizeTable(Object* bar) {
    Object* table = ui::Node(bar, "TournamentPanel", {0, -30}, {600, 50});
    auto* prizes = table->AddComponent<CurrentRoomInfoController>();
    const char* places[4] = {"1st", "2nd", "3rd", "4th"};
    // Each place with its prize in coins: "1st 32 coins".
    for (int i = 0; i < 4; ++i) {
        float x = -225.0f + 150.0f * i;
        Text* caption = ui::Label(table, std::string("Place ") + places[i], places[i], {x - 48, 0}, {48, 40}, 22,
                                  ui::Style::muted, Text::Align::Right);
        Object* parent = ui::Node(table, std::string("Prize ") + places[i], {x + 32, 0}, {96, 40});
        Text* amount = ui::Label(parent, "Amount", "", {0, 0}, {96, 40}, 22, ui::Style::accent, Text::Align::Left);
        amount->wrap = false;
        amount->shrinkToFit = true;
        prizes->priceText.push_back(amount);
        prizes->priceTextParents.push_back(parent);
        prizes->winningTextParents.push_back(caption->gameObject());
    }
    // Right of the title, clear of it and of the clock.
    prizes->prize = ui::Label(bar, "Prize", "", {110, 24}, {200, 40}, 28, ui::Style::accent, Text::Align::Left);
    return prizes;
}

// The mode as the menu and the set-up screen name it, so a player knows which
// ending the match has.
std::string ModeTitle(bool terminate) {
    // Terminate's clock is "Quick" to the player, offline and online alike.
    if (terminate) return "Quick";
    if (!TempGameManager::instance) return "crossrace";
    switch (TempGameManager::instance->selectedGameMode) {
        case SelectedGameMode::Raid: return "Raid";
        case SelectedGameMode::TeamBattle: return "Team Battle";
        default: return "Classic";
    }
}

// Needs out.leaveChoice, out.pausePanel and out.help set already, and fills in out.pauseButton and
// out.prizes.
Object* BuildTopBar(Object* canvas, Overlays& out, bool terminate) {
    Image* bar = ui::Panel(canvas, "TopBar", {0, 900}, {1080, 120}, ui::Style::panel, 0);
    Object* o = bar->gameObject();
    // Copied into locals because the lambdas outlive this call; a captured reference to out could
    // dangle once BuildOverlays returns.
    Object* leaveChoice = out.leaveChoice;
    Object* pausePanel = out.pausePanel;
    IconButton(o, "Leave", "home", {-470, 0}, [leaveChoice] { leaveChoice->SetActive(true); });
    out.pauseButton =
        IconButton(o, "Pause", "pause", {-350, 0}, [pausePanel] { pausePanel->SetActive(true); })->gameObject();
    Object* help = out.help;
    IconButton(o, "Help", "help", {470, 0}, [help] { help->SetActive(true); });
    ui::Label(o, "Title", ModeTitle(terminate), {-150, 24}, {300, 50}, 40)->bold = true;
    // A clock that ends the match is larger, bold and in the accent colour, and counts down;
    // otherwise it stays small and muted.
    Text* clock = ui::Label(o, "Clock", "", {330, 0}, {200, 70}, terminate ? 56 : 40,
                            terminate ? ui::Style::accent : ui::Style::muted);
    clock->bold = terminate;
    auto* clockLabel = clock->gameObject()->AddComponent<MatchClockLabel>();
    clockLabel->label = clock;
    clockLabel->countsDown = terminate;
    out.prizes = BuildPrizeTable(o);
    return o;
}

// Starts hidden and lets clicks through. The star is a file of its own, ui/star, so it can't come
// from art::Icon, which would look for ui/icon_star.
Object* HintBox(Object* canvas, const std::string& name, const std::string& text, const std::string& icon) {
    Image* box = ui::Panel(canvas, name, {0, 0}, {560, 150}, ui::Style::background, 40);
    box->raycastTarget = false;
    Object* o = box->gameObject();
    Image* pic = ui::Picture(o, "Icon", icon == "star" ? art::Star() : art::Icon(icon), {-200, 0}, {90, 90});
    pic->color = ui::Style::accent;
    ui::Label(o, "Text", text, {50, 0}, {380, 120}, 40, ui::Style::text)->bold = true;
    o->SetActive(false);
    return o;
}

// Left active, unlike the other covers built here, so it is up as soon as the scene is built;
// whoever holds out.waiting has to hide it.
Object* BuildWaiting(Object* canvas) {
    Object* cover = Cover(canvas, "WaitingForPlayers");
    Image* card = ui::Panel(cover, "Card", {0, 0}, {720, 300});
    ui::Label(card->gameObject(), "Title", "Get ready", {0, 50}, {640, 80}, 60)->bold = true;
    ui::Label(card->gameObject(), "Text", "The match starts in a moment", {0, -40}, {640, 60}, 34, ui::Style::muted);
    return cover;
}

Object* BuildLoader(Object* canvas) {
    Object* cover = Cover(canvas, "Loader");
    // Lightens the dimming to black at 30 percent, so the board stays visible under the spinner.
    // This relies on ui::Overlay putting an Image on the object.
    cover->GetComponent<Image>()->color = {0, 0, 0, 0.3f};
    Image* spinner = ui::Picture(cover, "Spinner", art::Loader(), {0, 0}, {140, 140});
    spinner->color = ui::Style::accent;
    cover->SetActive(false);
    return cover;
}

// A card's height of 132 plus a gap of 14.
constexpr float kCardPitch = 146;

WonPlayerCard* BuildCard(Object* content, int rank) {
    Image* bg = ui::Panel(content, "Card " + std::to_string(rank + 1), {0, 0}, {840, 132}, ui::Style::panelLight, 32);
    Object* o = bg->gameObject();
    auto* card = o->AddComponent<WonPlayerCard>();
    ui::Label(o, "Rank", std::to_string(rank + 1), {-370, 0}, {70, 80}, 56, ui::Style::accent)->bold = true;
    card->playerAvatar = ui::Picture(o, "Avatar", nullptr, {-260, 0}, {108, 108});
    card->computerBadge = ComputerBadge(o, {-260, -48});
    card->playerNameText = ui::Label(o, "Name", "", {-50, 20}, {280, 56}, 40, ui::Style::text, Text::Align::Left);
    card->playerNameText->bold = true;
    card->playerNameText->wrap = false;
    card->playerNameText->shrinkToFit = true;
    card->pointsText = ui::Label(o, "Points", "", {-50, -30}, {280, 44}, 32, ui::Style::muted, Text::Align::Left);
    card->prizeAmount = ui::Label(o, "Prize", "", {300, 0}, {200, 60}, 40, ui::Style::accent, Text::Align::Right);
    o->SetActive(false);
    return card;
}

// The ranking card, as tall as the seats it ranks.
struct RankingCard {
    Object* content;
    Object* title;
    std::vector<WonPlayerCard*> cards;
    Object* rank;
    Object* prize;
    Object* playAgain;
    Object* menu;
    WinnerCelebration* celebration;
    Object* status = nullptr;  // the rematch's line, over the buttons when it says something

    void Arrange(int shown, bool canPlayAgain) const {
        // Without a prize line (a match without a stake) only the rank's line.
        const float top = 40, titleH = 80, gap = 36, buttons = 110, bottom = 40;
        const float lines = prize->activeSelf() ? 130 : 90;
        const float statusH = status && status->activeSelf() ? 60 : 0;
        float h = top + titleH + gap + kCardPitch * static_cast<float>(shown) + 20 + lines + statusH + 30 + buttons +
                  bottom;
        content->rect().sizeDelta = {920, h};
        float y = h / 2 - top;
        title->rect().anchoredPosition = {0, y - titleH / 2};
        y -= titleH + gap;
        for (int i = 0; i < static_cast<int>(cards.size()); ++i) {
            cards[static_cast<std::size_t>(i)]->gameObject()->rect().anchoredPosition = {0, y - kCardPitch / 2};
            if (i < shown) y -= kCardPitch;
        }
        y -= 20;
        rank->rect().anchoredPosition = {0, y - 35};
        prize->rect().anchoredPosition = {0, y - 100};
        y -= lines;
        if (status) status->rect().anchoredPosition = {0, y - statusH / 2};
        y -= statusH + 30;
        playAgain->SetActive(canPlayAgain);
        playAgain->rect().anchoredPosition = {-200, y - buttons / 2};
        menu->rect().anchoredPosition = {canPlayAgain ? 200.0f : 0.0f, y - buttons / 2};
    }

    // Call this after Arrange, as it reads where the first card stands. With nobody shown there is
    // no winner to mark.
    void Celebrate(int shown) const {
        if (shown <= 0) return;
        // The -260 below is the avatar's x inside its card, set in BuildCard; the two must change
        // together.
        Object* first = cards.front()->gameObject();
        // On the winner's avatar, its band resting on the picture's top edge.
        Vec2 avatar = first->rect().anchoredPosition + Vec2{-260, 0};
        celebration->Play(first, avatar + Vec2{0, 70});
    }
};

// Crown and sparks are children of the content, not of a card, so they share the coordinates that
// Celebrate passes. The clip is read from game now, so it has to be set before the overlays are
// built.
WinnerCelebration* BuildCelebration(Object* content, OfflineGameplay* game) {
    auto* celebration = content->AddComponent<WinnerCelebration>();
    celebration->audioSource = content->AddComponent<AudioSource>();
    celebration->clip = game->celebrationClip;
    const SpriteRef star = art::Star();  // looked up once for the ten sparks
    for (int i = 0; i < 10; ++i) {
        Image* spark = ui::Picture(content, "Spark " + std::to_string(i), star, {0, 0}, {34, 34});
        spark->color = i % 2 ? ui::Style::accent : ui::Style::text;
        spark->gameObject()->SetActive(false);
        celebration->sparks.push_back(spark->gameObject());
    }
    Image* crown = ui::Picture(content, "Crown", art::Crown(), {0, 0}, {130, 94});
    crown->color = ui::Style::accent;
    crown->gameObject()->SetActive(false);
    celebration->crown = crown->gameObject();
    return celebration;
}

WonUIController* BuildRanking(Object* canvas, OfflineGameplay* game, Button*& menu) {
    Object* cover = Cover(canvas, "Ranking");
    auto* won = cover->AddComponent<WonUIController>();
    Image* content = ui::Panel(cover, "Content", {0, 0}, {920, 1070});
    Object* c = content->gameObject();
    RankingCard card{c, nullptr, {}, nullptr, nullptr, nullptr, nullptr, nullptr};
    Text* title = ui::Label(c, "Title", "Match over", {0, 0}, {800, 80}, 66);
    title->bold = true;
    card.title = title->gameObject();
    for (int i = 0; i < 4; ++i) card.cards.push_back(BuildCard(c, i));
    won->wonPlayerCards = card.cards;
    won->rankText = ui::Label(c, "YourRank", "", {0, 0}, {800, 70}, 50);
    won->rankText->bold = true;
    card.rank = won->rankText->gameObject();
    won->prizeAmountText = ui::Label(c, "YourPrize", "", {0, 0}, {800, 60}, 40, ui::Style::accent);
    card.prize = won->prizeAmountText->gameObject();
    card.playAgain = ui::TextButton(c, "PlayAgain", "Play again", {0, 0}, {360, 110}, [game] {
                         game->OnClick_PlayAgain();
                     })->gameObject();
    menu = ui::TextButton(c, "Menu", "Menu", {0, 0}, {360, 110}, [game] { game->menu(); }, ui::Style::panelLight);
    ui::ButtonLabel(menu)->color = ui::Style::text;
    card.menu = menu->gameObject();
    card.celebration = BuildCelebration(c, game);
    card.Arrange(4, true);
    won->diceCheckText = ui::Label(cover, "DiceCheck", "", {0, 0}, {900, 60}, 34, ui::Style::danger);
    won->diceCheckText->gameObject()->SetActive(false);
    auto* rematch = cover->AddComponent<RematchController>();
    rematch->playAgain = card.playAgain->GetComponent<Button>();
    rematch->statusText = ui::Label(c, "RematchStatus", "", {0, 0}, {840, 60}, 36, ui::Style::accent);
    rematch->statusText->gameObject()->SetActive(false);
    card.status = rematch->statusText->gameObject();
    won->rematch = rematch;
    auto shownCards = std::make_shared<int>(4);
    won->onShown += [card, game, c, check = won->diceCheckText, shownCards](int shown) {
        *shownCards = shown;
        // A replay's Play again shows the recorded match again.
        if (auto* label = card.playAgain->Find("Label"))
            label->GetComponent<Text>()->text = MatchReplay::instance ? "Watch again" : "Play again";
        card.Arrange(shown, game->CanPlayAgain());
        card.Celebrate(shown);
        // Just under the card, whatever its height.
        check->rect().anchoredPosition = {0, -c->rect().sizeDelta.y / 2 - 45};
    };
    // The rematch's line changed, or the offer ended: the card laid out again.
    rematch->onChanged += [card, game, c, check = won->diceCheckText, shownCards] {
        card.Arrange(*shownCards, game->CanPlayAgain());
        check->rect().anchoredPosition = {0, -c->rect().sizeDelta.y / 2 - 45};
    };
    c->SetActive(false);
    Image* spinner = ui::Picture(cover, "Loader", art::Loader(), {0, 0}, {140, 140});
    won->loader = spinner->gameObject();
    cover->SetActive(false);
    return won;
}

ErrorPanelController* BuildErrorPanel(Object* canvas, Button*& close) {
    Object* cover = Cover(canvas, "ErrorPanel");
    auto* error = cover->AddComponent<ErrorPanelController>();
    Image* card = ui::Panel(cover, "Card", {0, 0}, {820, 520});
    error->reasonText = ui::Label(card->gameObject(), "Reason", "", {0, 60}, {740, 260}, 48);
    error->reasonText->bold = true;
    close = ui::TextButton(card->gameObject(), "Close", "OK", {0, -170}, {360, 110},
                           [error] { error->OnClick_Close(); });
    error->closeButton = close->gameObject();
    cover->SetActive(false);
    return error;
}

Object* BuildConnectionPanel(Object* canvas, OfflineGameplay* game) {
    Object* cover = Cover(canvas, "ConnectionPanel");
    auto* panel = game->gameObject()->AddComponent<ConnectionPanel>();
    panel->cover = cover;
    Image* card = ui::Panel(cover, "Card", {0, 0}, {820, 520});
    Object* c = card->gameObject();
    panel->title = ui::Label(c, "Title", "", {0, 120}, {740, 160}, 50);
    panel->title->bold = true;
    panel->detail = ui::Label(c, "Detail", "", {0, 0}, {740, 70}, 34, ui::Style::muted);
    Button* button = ui::TextButton(c, "Button", "", {0, -160}, {360, 110}, [panel] { panel->OnClick_Button(); });
    panel->buttonLabel = ui::ButtonLabel(button);
    cover->SetActive(false);
    return cover;
}

// Must exist before the pause panel and the top bar, since buttons in both open it. Stay only
// hides it; Leave hides it and then calls game->menu().
Object* BuildLeaveChoice(Object* canvas, OfflineGameplay* game) {
    Object* cover = Cover(canvas, "LeaveChoice");
    cover->AddComponent<MatchPauseHolder>();
    Image* card = ui::Panel(cover, "Card", {0, 0}, {820, 480});
    Object* c = card->gameObject();
    ui::Label(c, "Title", "Leave the match?", {0, 130}, {740, 80}, 56)->bold = true;
    ui::Label(c, "Text", "Leaving counts as a loss.", {0, 40}, {740, 60}, 34, ui::Style::muted);
    Button* stay = ui::TextButton(c, "Stay", "Stay", {-190, -120}, {320, 110}, [cover] { cover->SetActive(false); },
                                  ui::Style::panelLight);
    ui::ButtonLabel(stay)->color = ui::Style::text;
    ui::TextButton(c, "Leave", "Leave", {190, -120}, {320, 110}, [cover, game] {
        cover->SetActive(false);
        game->menu();
    }, ui::Style::danger);
    cover->SetActive(false);
    return cover;
}

// Holds a match on this device until the player goes on or chooses to leave.
Object* BuildPausePanel(Object* canvas, Object* leaveChoice) {
    Object* cover = Cover(canvas, "PausePanel");
    cover->AddComponent<MatchPauseHolder>();
    Image* card = ui::Panel(cover, "Card", {0, 0}, {720, 560});
    Object* c = card->gameObject();
    ui::Label(c, "Title", "Paused", {0, 170}, {640, 80}, 56)->bold = true;
    ui::Label(c, "Text", "The match waits for you.", {0, 85}, {640, 60}, 34, ui::Style::muted);
    ui::TextButton(c, "Resume", "Resume", {0, -45}, {480, 110}, [cover] { cover->SetActive(false); });
    // The pause panel closes before the question opens, so Stay there leads back to the match and
    // not to this panel.
    Button* leave = ui::TextButton(c, "Leave", "Leave", {0, -180}, {480, 110}, [cover, leaveChoice] {
        cover->SetActive(false);
        leaveChoice->SetActive(true);
    }, ui::Style::panelLight);
    ui::ButtonLabel(leave)->color = ui::Style::text;
    cover->SetActive(false);
    return cover;
}

// A picture without a sprite, handed out as diceTemplate. It is inactive itself as well as its
// parent, so moving it under an active parent doesn't show it yet.
Image* BuildDiceTemplate(Object* canvas) {
    Object* templates = ui::Node(canvas, "Templates", {0, 0}, {0, 0});
    Image* die = ui::Picture(templates, "CollectedDie", nullptr, {0, 0}, {44, 44});
    die->gameObject()->SetActive(false);
    templates->SetActive(false);
    return die;
}

}  // namespace

Overlays BuildOverlays(Object* canvas, OfflineGameplay* game, bool terminate) {
    Overlays out;
    out.leaveChoice = BuildLeaveChoice(canvas, game);
    out.pausePanel = BuildPausePanel(canvas, out.leaveChoice);
    // The rules hold a match on this device while they are read.
    out.help = BuildHelpScreen(canvas).cover;
    out.help->AddComponent<MatchPauseHolder>();
    BuildTopBar(canvas, out, terminate);
    ui::Label(canvas, "Hint", "Space or Enter rolls \xC2\xB7 1-4 picks a pawn \xC2\xB7 Esc leaves \xC2\xB7 H help", {0, -900},
              {1000, 50}, 28, ui::Style::muted);
    out.homebox = HintBox(canvas, "HomeBox", "Home! Roll again", "star");
    out.skipbox = HintBox(canvas, "SkipBox", "Third six: turn skipped", "reset");
    auto* banner = ui::Panel(canvas, "WinPanel", {0, 0}, {700, 260}, ui::Style::background, 40);
    banner->gameObject()->AddComponent<WinPanelController>()->playerWonText =
        ui::Label(banner->gameObject(), "Text", "", {0, 0}, {640, 220}, 52);
    banner->gameObject()->SetActive(false);
    out.won = BuildRanking(canvas, game, out.wonMenu);
    out.error = BuildErrorPanel(canvas, out.errorClose);
    out.connection = BuildConnectionPanel(canvas, game);
    out.waiting = BuildWaiting(canvas);
    out.loader = BuildLoader(canvas);
    out.diceTemplate = BuildDiceTemplate(canvas);
    return out;
}

}  // namespace crossrace::scenes::boardscene
