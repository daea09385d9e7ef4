#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lobby/MatchWatcher.h"
#include "lobby/PlayWithFriendsClassic.h"
#include "scenes/ChatScreens.h"
#include "lobby/RoomSetupManager.h"
#include "lobby/TempConnectionManager.h"
#include "lobby/WaitingForPlayersManager.h"
#include "lobby/test.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "scenes/Catalogues.h"
#include "scenes/SceneBuilders.h"
#include "scenes/Sounds.h"
#include "scenes/Ui.h"
#include "shell/PanelNavigator.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"

namespace crossrace::scenes {

namespace {

// The stakes the tiles offer; any other stake can be typed on the public page.
constexpr std::array<float, 6> kStakes = {0, 5, 10, 25, 50, 100};

// What the builders share, passed by const reference. The value is a local of BuildLobbyScene and
// is gone once the scene is built, so a callback that runs later has to copy the pointer it needs,
// or the whole struct, and not keep a reference to it.
struct Lobby {
    engine::Engine& engine;
    Object* canvas;
    engine::AudioSource* click;
    RoomSetupManager* setup;
    // Esc works each pop-up's own way back; pop-ups are added bottom up.
    PanelNavigator* navigator;

    // Wraps an action so that the click sound starts before it. The closure copies the audio
    // source pointer instead of capturing this, which lets it outlive the Lobby value. The action
    // must hold something callable: an empty std::function would throw on the click.
    std::function<void()> Click(std::function<void()> action) const {
        return [source = click, action = std::move(action)] {
            source->PlayOneShot(Sound(SoundId::ButtonClick));
            action();
        };
    }
};

// Fixes the icon and colour arguments of ui::SecondaryButton, so that callers can give a font
// size, which comes after them, without repeating both.
Button* Secondary(Object* parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                  std::function<void()> onClick, float fontSize = 44) {
    return ui::SecondaryButton(parent, name, label, pos, size, std::move(onClick), "", Style::panelLight, fontSize);
}

// Amber when chosen, the panel colour otherwise.
void ShowChosen(Button* button, bool chosen) {
    // The button's object has to carry an Image, since the pointer is used without a test.
    button->gameObject()->GetComponent<engine::Image>()->color = chosen ? Style::accent : Style::panelLight;
    ui::ButtonLabel(button)->color = chosen ? Style::background : Style::text;
}

// A pop-up over the whole canvas, hidden until opened; returns its panel.
Object* PopUp(const Lobby& l, const std::string& name, Vec2 size) { return ui::PopUp(l.canvas, name, size); }

// The placeholder of a seat nobody holds yet: the default picture breathes
// until the state "stop_player" ends it.
void AddPlaceholderAnimation(Object* frame) {
    auto* animator = frame->AddComponent<engine::Animator>();
    animator->driver = [](engine::Animator& a, float) {
        auto* image = a.gameObject()->GetComponent<engine::Image>();
        // Full size and white are set again on each run in this state, so the picture is not left
        // small or half transparent at the point where the breath stopped.
        if (a.currentState() == "stop_player") {
            a.gameObject()->rect().localScale = {1, 1, 1};
            if (image) image->color = engine::Color::White();
            return;
        }
        // Maps the sine from -1..1 to 0..1; one breath lasts 2π/4, about 1.57 units of state time.
        // At time 0 the phase is 0.5, which gives a scale of 0.96 and an alpha of 0.65; the
        // extremes are 0.92 with 0.45 and 1.0 with 0.85.
        float phase = 0.5f + 0.5f * std::sin(a.stateTime() * 4.0f);
        float s = 0.92f + 0.08f * phase;
        a.gameObject()->rect().localScale = {s, s, 1};
        if (image) image->color = engine::Color{1, 1, 1, 0.45f + 0.4f * phase};
    };
    // Undoes the scale only; the colour is put back by the "stop_player" branch above.
    animator->resetPose = [](engine::Animator& a) { a.gameObject()->rect().localScale = {1, 1, 1}; };
}

// One stake tile: the stake large, the winnings or why it cannot be picked.
test* StakeTile(const Lobby& l, Object* parent, const std::string& name, float stake, Vec2 pos, bool friends) {
    Button* b = ui::TextButton(parent, name, "", pos, {280, 200}, nullptr, Style::panelLight, 40);
    // The button is made without an action, and this handler only plays the sound. The stake, the
    // kind of room and the labels go to the tile component below.
    b->onClick += [source = l.click] { source->PlayOneShot(Sound(SoundId::ButtonClick)); };
    auto* tile = b->gameObject()->AddComponent<test>();
    tile->bet_ = stake;
    tile->friends = friends;
    // The button's own label, created empty, serves as the stake text; it is moved up by 35 to
    // leave room for the line at -50.
    tile->betamt = ui::ButtonLabel(b);
    tile->betamt->rect().anchoredPosition = {0, 35};
    tile->betamt->fontSize = 64;
    tile->betamt->bold = true;
    tile->betamt->color = Style::text;
    // Win and Reason lie on the same spot and both start empty; text in both at once would
    // overlap.
    tile->winamt = ui::Label(b->gameObject(), "Win", "", {0, -50}, {260, 50}, 32, Style::accent);
    tile->reason = ui::Label(b->gameObject(), "Reason", "", {0, -50}, {260, 50}, 28, Style::danger);
    return tile;
}

// Lays the stakes out in rows of three, 300 apart across and 220 down, which leaves gaps of 20
// between tiles of 280 by 200. With top at 250, k = 4 (stake 50) falls in column 1 of row 1, at x
// = 0 and y = 30. The prefix keeps the tile names of the two grids apart.
void StakeGrid(const Lobby& l, Object* page, const std::string& prefix, float top, bool friends) {
    for (std::size_t k = 0; k < kStakes.size(); ++k) {
        Vec2 pos{-300.0f + 300.0f * static_cast<float>(k % 3), top - 220.0f * static_cast<float>(k / 3)};
        StakeTile(l, page, prefix + std::to_string(k), kStakes[k], pos, friends);
    }
}

Object* BuildPublicPage(const Lobby& l, Object* screen) {
    Object* page = ui::ArtPanel(screen, "PublicPage", {0, -420}, {940, 900})->gameObject();
    // Read before a stake is chosen: who may take the seats nobody takes.
    ui::Label(page, "BotsCaption", "Computer players fill a room that is still short after 30 s", {-90, 355},
              {660, 110}, 34, Style::text, Align::Left);
    ui::Panel(page, "Divider", {0, 275}, {860, 4}, Style::panelLight, 2);
    ui::Label(page, "Caption", "Stake: the winner takes the prize", {0, 215}, {860, 60}, 36, Style::muted);
    StakeGrid(l, page, "Stake", 75, false);
    ui::Label(page, "OtherCaption", "Other stake", {-300, -335}, {260, 60}, 34, Style::muted);
    l.setup->stakeInput = ui::TextField(page, "StakeField", "e.g. 10", {-20, -335}, {280, 100}, 40);
    Secondary(page, "PlayStakeButton", "Play", {280, -335}, {220, 100},
              l.Click([s = l.setup] { s->OnClick_TypedStake(); }), 40);

    engine::Toggle* bots = ui::Switch(page, "BotsSwitch", {360, 355}, 100, [l](bool on) {
        l.click->PlayOneShot(Sound(SoundId::ButtonClick));
        engine::Preferences::SetString(RoomSetupManager::kBotsSetting, on ? "on" : "off");
        GameManager::Instance().IsBotAvailable = on;
    });
    ui::SetSwitch(bots, engine::Preferences::GetString(RoomSetupManager::kBotsSetting) != "off");
    return page;
}

void BuildPrivatePages(const Lobby& l, Object* screen) {
    RoomSetupManager* s = l.setup;
    Object* first = ui::ArtPanel(screen, "PlayFriendsPage", {0, -420}, {940, 900})->gameObject();
    ui::Label(first, "CreateCaption", "Make a room and give its code to your friends", {0, 360}, {860, 60}, 36,
              Style::muted);
    ui::MenuButton(first, "CreateRoomButton", "Create a room", {0, 240}, {700, 140},
                   l.Click([s] { s->openbet(); }), "ui/icon_lock", Style::accent, 48);
    ui::Panel(first, "Divider", {0, 110}, {860, 4}, Style::panelLight, 2);
    ui::Label(first, "JoinCaption", "Or type a friend's six-digit code", {0, 20}, {860, 60}, 36, Style::muted);
    s->roomIdInput = ui::TextField(first, "CodeField", "123456", {0, -110}, {520, 130}, 64);
    s->roomIdInput->digitsOnly = true;
    s->roomIdInput->characterLimit = 6;
    ui::MenuButton(first, "JoinButton", "Join", {0, -270}, {520, 130},
                   l.Click([s] { s->JoinPlayerPrivateRoom(); }), "", Style::accent, 48);
    // A room whose match has begun takes no more players, but watchers.
    auto* watcher = screen->AddComponent<MatchWatcher>();
    watcher->onFailed = [s](const std::string& why) { s->ShowMessage(why); };
    Secondary(first, "WatchButton", "Watch its match", {0, -390}, {520, 100}, l.Click([s, watcher] {
                  std::string code = s->roomIdInput ? s->roomIdInput->text() : "";
                  if (code.size() != 6) return s->ShowMessage("A room code has six digits.");
                  watcher->WatchCode(code);
              }),
              40);
    s->play_friends = first;

    Object* bets = ui::ArtPanel(screen, "PrivateStakePage", {0, -420}, {940, 900})->gameObject();
    ui::Label(bets, "Caption", "Stake of the private room", {0, 400}, {860, 60}, 36, Style::muted);
    StakeGrid(l, bets, "FriendStake", 250, true);
    l.navigator->Add(bets, Secondary(bets, "BackButton", "Back", {0, -300}, {400, 110},
                                     l.Click([s] { s->EnablePrivateRoom(); })));
    s->bet_page = bets;
    bets->SetActive(false);
}

// Public or private, the mode and the seats; the chosen one in amber.
void BuildChoices(const Lobby& l, Object* screen) {
    RoomSetupManager* s = l.setup;
    auto buttons = std::make_shared<std::vector<std::function<void()>>>();

    Button* publicTab = Secondary(screen, "PublicTab", "Public Match", {-235, 470}, {450, 120},
                                  l.Click([s] { s->OnClick_PlayOnline(); }));
    Button* privateTab = Secondary(screen, "PrivateTab", "Private Room", {235, 470}, {450, 120},
                                   l.Click([s] { s->OnClick_PlayWithFriends(); }));
    buttons->push_back([publicTab, privateTab] {
        bool priv = GameManager::Instance().PrivateRoomSelected;
        ShowChosen(publicTab, !priv);
        ShowChosen(privateTab, priv);
    });

    Object* modes = ui::Node(screen, "ModeRow", {0, 330}, {940, 110});
    struct Mode {
        const char* name;
        const char* label;
        SelectedGameMode mode;
    };
    // Terminate is "Quick" to the player, as on the offline set-up.
    static constexpr std::array<Mode, 3> kModes = {Mode{"Classic", "Classic", SelectedGameMode::Classic},
                                                   Mode{"Raid", "Raid", SelectedGameMode::Raid},
                                                   Mode{"Terminate", "Quick", SelectedGameMode::Terminate}};
    ui::Label(modes, "Caption", "Mode", {-390, 0}, {160, 60}, 34, Style::muted, Align::Left);
    for (std::size_t k = 0; k < kModes.size(); ++k) {
        Mode mode = kModes[k];
        Button* b = ui::TextButton(modes, std::string("Mode") + mode.name, mode.label, {-130.0f + 245.0f * k, 0},
                                   {235, 100}, l.Click([s, mode] {
                                       TempGameManager::instance->selectedGameMode = mode.mode;
                                       TempGameManager::instance->onlineMode = mode.mode;
                                       s->onChoicesChanged();
                                   }),
                                   Style::panelLight, 34);
        buttons->push_back([b, mode] { ShowChosen(b, TempGameManager::instance->selectedGameMode == mode.mode); });
    }
    buttons->push_back([modes] { modes->SetActive(!GameManager::Instance().PrivateRoomSelected); });

    Object* seats = ui::Node(screen, "SeatsRow", {0, 200}, {940, 110});
    ui::Label(seats, "Caption", "Players", {-390, 0}, {160, 60}, 34, Style::muted, Align::Left);
    for (int n = 2; n <= 4; ++n) {
        Button* b = ui::TextButton(seats, "Seats" + std::to_string(n), std::to_string(n), {-130.0f + 245.0f * (n - 2), 0},
                                   {235, 100}, l.Click([s, n] { s->OnClickNumberOfPlayers(n); }), Style::panelLight, 44);
        buttons->push_back([b, n] { ShowChosen(b, TempGameManager::instance->numberOfPlayers == n); });
    }
    s->onChoicesChanged += [buttons] {
        for (auto& refresh : *buttons) refresh();
    };
}

void BuildWaitingRoom(const Lobby& l) {
    Object* panel = PopUp(l, "WaitingForPlayers", {940, 1200});
    Object* root = panel->parent();
    auto* waiting = root->AddComponent<WaitingForPlayersManager>();
    ui::Label(panel, "Title", "Finding players", {0, 500}, {800, 90}, 60)->bold = true;
    waiting->matchText = ui::Label(panel, "Match", "", {0, 425}, {800, 56}, 36, Style::accent);
    ui::Label(panel, "Caption", "Seconds left to wait", {0, 360}, {800, 60}, 36, Style::muted);
    l.setup->remtime = ui::Label(panel, "RemainingTime", "30", {0, 270}, {800, 120}, 96, Style::accent);
    // Four frames in a square: the local player's at the bottom, the
    // opponent of a two-seat match facing it at the top.
    const Vec2 places[4] = {{-200, -200}, {-200, 120}, {200, 120}, {200, -200}};
    for (int f = 0; f < 4; ++f) {
        Vec2 pos = places[f];
        engine::Image* picture = ui::Picture(panel, "Seat" + std::to_string(f), DefaultAvatar(), pos, {230, 230});
        AddPlaceholderAnimation(picture->gameObject());
        waiting->playerAvatars.push_back(picture->gameObject());
        engine::Text* name = ui::Label(picture->gameObject(), "Name", "", {0, -150}, {300, 56}, 34);
        name->wrap = false;
        waiting->playerNames.push_back(name);
    }
    l.navigator->Add(root, Secondary(panel, "BackButton", "Cancel", {0, -500}, {400, 120}, l.Click([waiting, root] {
                                         waiting->OnClickBack_Btn();
                                         root->SetActive(false);
                                     })));
    l.setup->waitingForPlayersPanel = root;
}

void BuildPrivateRoomPanel(const Lobby& l) {
    Object* panel = PopUp(l, "PrivateRoom", {940, 1500});
    Object* root = panel->parent();
    auto* friends = root->AddComponent<PlayWithFriendsClassic>();
    ui::Label(panel, "Title", "Private room", {0, 660}, {800, 90}, 56)->bold = true;
    ui::Label(panel, "CodeCaption", "Room code", {0, 570}, {800, 60}, 36, Style::muted);
    engine::Text* code = ui::Label(panel, "RoomCode", "", {-80, 450}, {600, 170}, 140, Style::accent);
    code->bold = true;
    code->wrap = false;
    // Both components get the same label, so whichever of them writes the room code, it appears
    // here.
    friends->roomIdText = code;
    l.setup->roomIdText = code;
    Secondary(panel, "CopyButton", "Copy", {330, 450}, {200, 110}, l.Click([friends] { friends->OnClick_CopyCode(); }),
              40);
    friends->copiedText = ui::Label(panel, "Copied", "", {330, 370}, {220, 50}, 30, Style::muted);

    // The local player, then a place per friend.
    Object* me = ui::Node(panel, "Me", {-300, 170}, {260, 300});
    ui::Panel(me, "Ring", {0, 30}, {200, 200}, Style::accent, 100);
    friends->myImage = ui::Picture(me, "Avatar", DefaultAvatar(), {0, 30}, {180, 180});
    friends->myName = ui::Label(me, "Name", "", {0, -110}, {260, 56}, 34);
    for (int k = 0; k < 3; ++k) {
        // Slots stand at x = -100, 100 and 300, which continues the local player's place at -300
        // into an even row of four.
        Object* slot = ui::Node(panel, "Friend" + std::to_string(k), {-100.0f + 200.0f * k, 170}, {200, 300});
        ui::Panel(slot, "Ring", {0, 30}, {180, 180}, Style::panelLight, 90);
        engine::Image* picture = ui::Picture(slot, "Avatar", nullptr, {0, 30}, {160, 160});
        engine::Text* name = ui::Label(slot, "Name", "", {0, -110}, {200, 56}, 32);
        name->wrap = false;
        // Entry k of playersJoinedInfo holds the picture and name inside slot k of playerAvatar,
        // so the two lists must grow together.
        friends->playersJoinedInfo.push_back(PlayerInfo{picture, name});
        friends->playerAvatar.push_back(slot);
    }
    friends->statusText = ui::Label(panel, "Status", "", {0, -60}, {860, 110}, 38);

    // Friends online, each with an "Invite" button, go here.
    Object* invites = ui::Node(panel, "InviteList", {0, -300}, {860, 300});
    ui::Label(invites, "Caption", "Invite friends who are online", {0, 120}, {860, 50}, 32, Style::muted);
    friends->inviteList = invites;
    // The wrapper refers to l, which lives until BuildLobbyScene returns; the callbacks it makes
    // carry their own copy of the audio source pointer.
    BuildInviteRows(invites, [&l](std::function<void()> action) { return l.Click(std::move(action)); });

    Button* play = ui::MenuButton(panel, "PlayButton", "Play", {180, -620}, {380, 130},
                                  l.Click([friends] { friends->OnClick_PlayBtn(); }), "", Style::accent, 52);
    friends->plyBtn = play->gameObject();
    // Leaving goes through RoomSetupManager and not through the panel's own component; as the
    // registered way back it is also what Esc does here.
    l.navigator->Add(root, Secondary(panel, "LeaveButton", "Leave", {-220, -620}, {340, 130},
                                     l.Click([s = l.setup] { s->LeavePrivateRoom(); })));
    l.setup->playWithFriendsWaitingForPlayersInClassicPanel = root;
}

void BuildLoading(const Lobby& l, TempConnectionManager* connection) {
    Object* panel = PopUp(l, "Loading", {900, 620});
    connection->loadingPanel = panel->parent();
    ui::ArtImage(panel, "Icon", "ui/icon_online", {0, 200}, {120, 120});
    connection->loadingText = ui::Label(panel, "LoadingText", TempConnectionManager::kConnectingText, {0, 20},
                                        {800, 180}, 40);
    l.navigator->Add(connection->loadingPanel, Secondary(panel, "CancelButton", "Cancel", {0, -210}, {360, 120},
                                                         l.Click([connection] { connection->OnClick_Cancel(); })));
    // Unlike the other pop-ups this one is open from the start, with the connecting text, so it
    // covers the lobby as soon as the scene is built.
    connection->loadingPanel->SetActive(true);
}

void BuildMessage(const Lobby& l) {
    Object* panel = PopUp(l, "LobbyMessage", {900, 600});
    RoomSetupManager* s = l.setup;
    s->messagePanel = panel->parent();
    ui::ArtImage(panel, "Icon", "ui/icon_info", {0, 200}, {110, 110});
    s->messageText = ui::Label(panel, "Text", "", {0, 30}, {800, 180}, 40);
    // OK is the registered way back, so Esc dismisses a message and does not trigger "Try again".
    l.navigator->Add(s->messagePanel, Secondary(panel, "OkButton", "OK", {-200, -200}, {340, 120},
                                                l.Click([s] { s->OnClick_MessageOk(); })));
    Button* retry = ui::MenuButton(panel, "RetryButton", "Try again", {200, -200}, {340, 120},
                                   l.Click([s] { s->OnClick_Retry(); }), "", Style::accent, 44);
    s->retryButton = retry->gameObject();
}

}  // namespace

// The online lobby: the connection's loading panel, the choice of a public
// or private room with its mode, seats and stake, the waiting room, the
// private room's panel and the lobby's messages.
void BuildLobbyScene(engine::Engine& engine) {
    engine::room::RoomClient::Instance().AttachTo(engine);
    auto [canvas, screen] = ui::MakeSceneCanvas("Lobby");

    Object* controllers = engine.CreateObject("LobbyControllers");
    auto* click = controllers->AddComponent<engine::AudioSource>();
    auto* setup = controllers->AddComponent<RoomSetupManager>();
    setup->defaultProfilePic = DefaultAvatar();
    auto* navigator = controllers->AddComponent<PanelNavigator>();
    Lobby l{engine, canvas, click, setup, navigator};

    Button* back = ui::IconButton(screen, "BackButton", "ui/icon_back", "<", {-450, 860}, 110, nullptr);
    ui::Label(screen, "Title", "Online", {0, 860}, {600, 100}, 64)->bold = true;

    Object* status = ui::ArtPanel(screen, "Status", {0, 690}, {940, 150})->gameObject();
    engine::Text* name = ui::Label(status, "PlayerName", GameManager::Instance().MyName, {-190, 25}, {520, 64}, 44,
                                   Style::text, Align::Left);
    name->bold = true;
    name->wrap = false;
    engine::Text* balance = ui::Label(status, "Balance", "", {-190, -35}, {520, 50}, 32, Style::muted, Align::Left);
    setup->onlineplayer = ui::Label(status, "OnlinePlayers", "0", {330, 25}, {200, 64}, 48, Style::accent);
    ui::Label(status, "OnlineCaption", "online", {330, -35}, {200, 50}, 32, Style::muted);
    setup->onChoicesChanged += [setup, balance, name] {
        name->text = GameManager::Instance().MyName;
        balance->text = setup->balance ? std::to_string(*setup->balance) + " coins" : "";
    };

    BuildChoices(l, screen);
    setup->publicPage = BuildPublicPage(l, screen);
    BuildPrivatePages(l, screen);
    BuildWaitingRoom(l);
    BuildPrivateRoomPanel(l);
    BuildMessage(l);

    auto* connection = controllers->AddComponent<TempConnectionManager>();
    BuildLoading(l, connection);
    back->onClick += l.Click([connection] { connection->OnClick_Cancel(); });
    navigator->onEscapeWithNothingOpen += [back] { back->Click(); };
}

}  // namespace crossrace::scenes
