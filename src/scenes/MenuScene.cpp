#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/backend/Backend.h"
#include "scenes/Catalogues.h"
#include "scenes/ChatScreens.h"
#include "scenes/HelpScreen.h"
#include "scenes/HistoryScreens.h"
#include "scenes/OfflineSetupScreen.h"
#include "scenes/SceneBuilders.h"
#include "scenes/SceneNames.h"
#include "scenes/Sounds.h"
#include "scenes/Ui.h"
#include "shell/AccountLoginController.h"
#include "shell/AvatarController.h"
#include "shell/LocalIdentity.h"
#include "shell/MainMenuController.h"
#include "shell/MatchReturn.h"
#include "shell/MenuAccountController.h"
#include "shell/PanelNavigator.h"
#include "shell/soundmanager.h"
#include "state/GameManager.h"
#include "state/ModeSelectionManager.h"
#include "state/TempGameManager.h"
#include "webapi/loadbanner.h"

namespace crossrace::scenes {

namespace {

// What the parts of the menu share while it is built.
struct Menu {
    engine::Engine& engine;
    Object* canvas;
    soundmanager* sound;
    // Has to be set before a builder that registers a pop-up runs; BuildMenuScene fills it in
    // right after making the value.
    PanelNavigator* navigator;

    // Every button of the menu clicks before it acts.
    std::function<void()> Click(std::function<void()> action) const {
        // Holds a copy of the sound manager pointer and not this, because the Menu value is gone
        // by the time a button is clicked.
        return [s = sound, action = std::move(action)] {
            s->play_button_sound();
            action();
        };
    }
};

using ui::SecondaryButton;

// Returns the inner panel; its parent is the cover over the canvas, and that is the object to
// show, hide and register with the navigator.
Object* PopUp(const Menu& m, const std::string& name, Vec2 size) { return ui::PopUp(m.canvas, name, size); }

// Music and button clicks get an audio source each, so that stopping one leaves the other alone.
// The labels for the statistics are not set yet: BuildSettings assigns them later.
soundmanager* BuildSoundManager(engine::Engine& engine) {
    Object* o = engine.CreateObject("soundmanager");
    auto* sm = o->AddComponent<soundmanager>();
    sm->BG_source = engine.CreateObject("BG_source", o)->AddComponent<engine::AudioSource>();
    sm->BG_sound = Sound(SoundId::Music);
    sm->Button_source = engine.CreateObject("Button_source", o)->AddComponent<engine::AudioSource>();
    sm->button_sound = Sound(SoundId::ButtonClick);
    return sm;
}

// The choice of the player's picture: the built-in avatars, or a file to
// upload. Opened by a click on the picture in the menu.
AvatarController* BuildAvatarPicker(const Menu& m) {
    Object* panel = PopUp(m, "AvatarPicker", {920, 1240});
    Object* picker = panel->parent();
    // On an object of its own: it applies the kept choice when the menu opens,
    // while the pop-up is still hidden.
    auto* avatars = m.engine.CreateObject("AvatarController")->AddComponent<AvatarController>();
    avatars->picker = picker;
    avatars->pictures = AvatarPictures();
    avatars->defaultPicture = DefaultAvatar();

    ui::Label(panel, "Title", "Your picture", {0, 530}, {600, 90}, 56)->bold = true;
    Button* back = ui::IconButton(panel, "BackButton", "ui/icon_back", "<", {-370, 530}, 110,
                                  m.Click([picker] { picker->SetActive(false); }));
    // The position in this list is the number handed to OnClick_Pick, so the faces must be created
    // in the order of the list.
    const auto& pictures = avatars->pictures;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Four faces to a row, 200 apart both ways: i = 5 gives column 1 of row 1, at x = -100 and
        // y = 150. Two rows, eight pictures, fit above the divider at y = 40; a ninth would be
        // centred at -50 and run into the upload part.
        Vec2 pos{-300.0f + 200.0f * static_cast<float>(i % 4), 350.0f - 200.0f * static_cast<float>(i / 4)};
        ui::Panel(panel, "AvatarFrame" + std::to_string(i), pos, {180, 180}, Style::panelLight, 90);
        engine::Image* face = ui::Picture(panel, "Avatar" + std::to_string(i), pictures[i], pos, {160, 160});
        // A picture does not act as a button by itself: it has to take part in hit tests and needs
        // a Button component to receive the click.
        face->raycastTarget = true;
        auto* pick = face->gameObject()->AddComponent<Button>();
        int index = static_cast<int>(i);
        pick->onClick += m.Click([avatars, index] { avatars->OnClick_Pick(index); });
    }
    ui::Panel(panel, "Divider", {0, 40}, {820, 4}, Style::panelLight, 2);
    ui::Label(panel, "UploadCaption", "Or upload a PNG or JPEG file of at most 256 KiB:", {0, -40}, {820, 60}, 34,
              Style::muted);
    // Upload passes no argument, so the controller gets the path through this field and answers in
    // the message line below it.
    avatars->fileField = ui::TextField(panel, "PictureFileField", "Path of the picture file", {0, -160}, {820, 120}, 40);
    avatars->messageText = ui::Label(panel, "UploadMessage", "", {0, -270}, {820, 70}, 34, Style::danger);
    ui::MenuButton(panel, "UploadButton", "Upload", {0, -410}, {500, 130},
                   m.Click([avatars] { avatars->OnClick_Upload(); }), "", Style::accent, 48);
    m.navigator->Add(picker, back);
    return avatars;
}

// The login's create-account fields, for the signed-in guest: on success the
// same player, named, and the menu again.
Object* BuildGuestUpgrade(const Menu& m) {
    Object* panel = PopUp(m, "GuestUpgrade", {920, 980});
    Object* form = panel->parent();
    ui::Label(panel, "Title", "Keep this account", {0, 400}, {800, 90}, 56)->bold = true;
    ui::Label(panel, "Caption", "Sign in with these; the coins stay.", {0, 315}, {800, 60}, 34, Style::muted);
    engine::InputField* name = ui::TextField(panel, "NameField", "Your name", {0, 190}, {780, 130});
    name->SetText(GameManager::Instance().MyName);
    name->textComponent->shrinkToFit = true;
    ui::Label(panel, "Hint", "3 to 16 characters", {0, 95}, {780, 50}, 30, Style::muted);
    engine::InputField* password = ui::PasswordField(panel, "PasswordField", "Password", {0, -15}, {780, 130});
    panel->Find("PasswordFieldShow")->GetComponent<Button>()->onClick += m.Click([] {});
    engine::Text* message = ui::Label(panel, "Message", "", {0, -120}, {840, 70}, 30, Style::danger);

    auto* account = m.engine.CreateObject("GuestUpgradeController")->AddComponent<AccountLoginController>();
    account->nameField = name;
    account->passwordField = password;
    account->messageText = message;
    account->messageColor = Style::danger;
    account->progressColor = Style::muted;
    password->onSubmit += [account](const std::string&) { account->OnClick_Upgrade(); };
    Button* keep = ui::MenuButton(panel, "KeepAccountButton", "Keep my account", {0, -255}, {700, 130},
                                  m.Click([account] { account->OnClick_Upgrade(); }), "", Style::accent, 48);
    Button* cancel = SecondaryButton(panel, "CancelButton", "Cancel", {0, -400}, {340, 100},
                                     m.Click([form] { form->SetActive(false); }));
    account->buttons = {keep, cancel};
    m.navigator->Add(form, cancel);
    return form;
}

void BuildProfile(const Menu& m, Object* parent, AvatarController* avatars) {
    Object* card = ui::ArtPanel(parent, "Profile", {0, 420}, {900, 200})->gameObject();
    ui::Panel(card, "AvatarFrame", {-340, 0}, {164, 164}, Style::panelLight, 82);
    engine::Image* picture = ui::Picture(card, "ProfileImage", DefaultAvatar(), {-340, 0}, {150, 150});
    picture->raycastTarget = true;
    picture->gameObject()->AddComponent<Button>()->onClick += m.Click([avatars] { avatars->OnClick_Open(); });
    avatars->profileImage = picture;
    engine::Text* name = ui::Label(card, "PlayerName", GameManager::Instance().MyName, {0, 30}, {380, 80}, 52,
                                   Style::text, Align::Left);
    name->bold = true;
    name->wrap = false;
    name->shrinkToFit = true;
    engine::Text* balance = ui::Label(card, "Balance", "", {0, -45}, {380, 56}, 34, Style::muted, Align::Left);

    auto* account = m.engine.CreateObject("MenuAccountController")->AddComponent<MenuAccountController>();
    Button* accountButton = SecondaryButton(card, "AccountButton", "", {320, 0}, {220, 96},
                                            m.Click([account] { account->OnClick_Account(); }));
    ui::ButtonLabel(accountButton)->fontSize = 34;
    account->balanceText = balance;
    account->accountLabel = ui::ButtonLabel(accountButton);

    Object* warningPanel = PopUp(m, "GuestSignOut", {860, 720});
    Object* warning = warningPanel->parent();
    ui::Label(warningPanel, "Title", "Sign out of this guest?", {0, 265}, {760, 90}, 52)->bold = true;
    account->guestWarningText = ui::Label(warningPanel, "Text", "", {0, 110}, {760, 170}, 36, Style::muted);
    account->guestWarning = warning;
    Object* form = BuildGuestUpgrade(m);
    auto upgrade = [warning, form] {
        warning->SetActive(false);
        form->SetActive(true);
    };
    ui::MenuButton(warningPanel, "UpgradeButton", "Set a name and password", {0, -85}, {700, 120}, m.Click(upgrade), "",
                   Style::accent, 44);
    Button* keep = SecondaryButton(warningPanel, "KeepButton", "Keep it", {-200, -250}, {340, 120},
                                   m.Click([warning] { warning->SetActive(false); }));
    SecondaryButton(warningPanel, "SignOutButton", "Sign out", {200, -250}, {340, 120},
                    m.Click([account] { account->OnClick_SignOutAnyway(); }), "", Style::danger);
    m.navigator->Add(warning, keep);

    auto* menu = m.engine.CreateObject("MainMenuController")->AddComponent<MainMenuController>();
    menu->profileImage = picture;
}

// The banners the web service serves, in a strip between offline and online
// play. Until one arrives its place stays empty, and without the service it
// stays so.
void BuildBanners(Object* parent) {
    // Two banners of width 416 centred at -222 and 222 leave a gap of 28 and end at 430 on either
    // side, flush with the play buttons of width 860 above.
    for (int i = 1; i <= 2; ++i) {
        engine::Image* image = ui::Picture(parent, "Banner" + std::to_string(i), nullptr,
                                           {i == 1 ? -222.0f : 222.0f, -122}, {416, 130});
        // Fully transparent, so an image without a picture does not show as a plain rectangle; it
        // takes no clicks either.
        image->color = engine::Color::Clear();
        image->preserveAspect = true;
        image->raycastTarget = false;
        auto* banner = image->gameObject()->AddComponent<loadbanner>();
        // The path is appended with its own slash, giving "/banners/1.png" and "/banners/2.png"
        // after the base address.
        banner->imageUri = GameManager::Instance().adminurl + "/banners/" + std::to_string(i) + ".png";
    }
}

void BuildOnlineSection(const Menu& m, Object* parent, Object* friends, const HistoryScreens& history) {
    Object* section = ui::ArtPanel(parent, "Online", {0, -505}, {940, 600})->gameObject();
    SecondaryButton(section, "HistoryButton", "History", {-75, 250}, {170, 84},
                    m.Click([history] { history.OpenHistory(); }), "", Style::panelLight, 30);
    SecondaryButton(section, "LeaderboardButton", "Leaderboard", {135, 250}, {230, 84},
                    m.Click([history] { history.OpenLeaderboard(); }), "", Style::panelLight, 30);
    SecondaryButton(section, "FriendsButton", "Friends", {350, 250}, {180, 84},
                    m.Click([friends] { friends->SetActive(true); }), "", Style::panelLight, 30);
    ui::ArtImage(section, "Icon", "ui/icon_online", {-390, 250}, {70, 70});
    ui::Label(section, "Title", "Online", {-160, 250}, {340, 80}, 44, Style::text, Align::Left)->bold = true;
    ui::Label(section, "Caption", "Mode", {0, 170}, {860, 50}, 32, Style::muted);

    auto* modes = m.engine.CreateObject("ModeSelectionManager")->AddComponent<ModeSelectionManager>();
    struct Mode {
        const char* name;
        const char* label;
        const char* text;
        SelectedGameMode mode;
    };
    // Terminate is "Quick" to the player, as on the offline set-up.
    static constexpr std::array<Mode, 3> kModes = {
        Mode{"Classic", "Classic", "classic", SelectedGameMode::Classic},
        Mode{"Raid", "Raid", "raid", SelectedGameMode::Raid},
        Mode{"Terminate", "Quick", "terminate", SelectedGameMode::Terminate}};
    auto buttons = std::make_shared<std::array<Button*, 3>>();
    // The chosen mode shows in amber.
    auto showMode = [buttons] {
        for (std::size_t i = 0; i < kModes.size(); ++i) {
            bool chosen = TempGameManager::instance && TempGameManager::instance->onlineMode == kModes[i].mode;
            (*buttons)[i]->gameObject()->GetComponent<engine::Image>()->color =
                chosen ? Style::accent : Style::panelLight;
            ui::ButtonLabel((*buttons)[i])->color = chosen ? Style::background : Style::text;
        }
    };
    for (std::size_t i = 0; i < kModes.size(); ++i) {
        const Mode& mode = kModes[i];
        (*buttons)[i] = ui::TextButton(section, std::string(mode.name) + "Button", mode.label,
                                       {-290.0f + 290.0f * i, 80}, {260, 110}, m.Click([modes, mode, showMode] {
                                           modes->OnClick_ModeButton(mode.text);
                                           showMode();
                                       }),
                                       Style::panelLight, 40);
    }
    showMode();

    // Both lead to the lobby, on the page of their kind of room.
    auto toLobby = [&m](bool privateRoom) {
        return m.Click([&engine = m.engine, privateRoom] {
            GameManager::Instance().PrivateRoomSelected = privateRoom;
            engine.LoadScene(kLobby);
        });
    };
    SecondaryButton(section, "PublicMatchButton", "Public Match", {0, -70}, {860, 120}, toLobby(false),
                    "ui/icon_online");
    SecondaryButton(section, "PrivateRoomButton", "Private Room", {0, -210}, {860, 120}, toLobby(true),
                    "ui/icon_lock");
}

// One line of the settings: an icon, a caption and, on the right, a switch.
engine::Toggle* SettingRow(Object* panel, const std::string& name, const std::string& icon, float y,
                           std::function<void(bool)> onChange) {
    // The name serves twice, as the prefix of the object names and as the visible caption, so
    // changing the wording also renames the objects.
    ui::ArtImage(panel, name + "Icon", icon, {-360, y}, {80, 80});
    ui::Label(panel, name + "Caption", name, {-90, y}, {400, 80}, 44, Style::text, Align::Left);
    return ui::Switch(panel, name + "Switch", {340, y}, 100, std::move(onChange));
}

// One statistic: caption on the left, value on the right.
engine::Text* StatRow(Object* panel, const std::string& name, const std::string& caption, float y,
                      float valueWidth = 300) {
    ui::Label(panel, name + "Caption", caption, {-200, y}, {400, 70}, 40, Style::muted, Align::Left);
    // The centre is worked out from the width so that the right edge stays at x = 400: a width of
    // 300 is centred at 250, and the 440 used for the first match at 180.
    return ui::Label(panel, name, "", {400 - valueWidth / 2, y}, {valueWidth, 70}, 40, Style::text, Align::Right);
}

// The sound settings, the statistics and the reset with its confirmation.
Object* BuildSettings(const Menu& m) {
    soundmanager* sm = m.sound;
    Object* panel = PopUp(m, "SoundSettings", {920, 1280});
    Object* settings = panel->parent();

    ui::Label(panel, "Title", "Settings", {0, 550}, {600, 90}, 60)->bold = true;
    Button* back = ui::IconButton(panel, "BackButton", "ui/icon_back", "<", {-370, 550}, 110,
                                  m.Click([settings] { settings->SetActive(false); }));

    engine::Toggle* music = SettingRow(panel, "Music", "ui/icon_music", 400, [sm](bool on) {
        // The click is requested before the music is started or stopped.
        sm->play_button_sound();
        on ? sm->play_bg_music() : sm->stop_bg_music();
    });
    engine::Toggle* sound = SettingRow(panel, "Sound", "ui/icon_sound", 270, [sm](bool on) {
        // The click comes before the switch takes effect, so turning the sound off is still
        // answered by one.
        sm->play_button_sound();
        on ? sm->sound_on() : sm->sound_off();
    });
    auto showSwitches = [music, sound] {
        // Only the stored text "off" turns a switch off; any other value shows it on.
        ui::SetSwitch(music, engine::Preferences::GetString("music") != "off");
        ui::SetSwitch(sound, engine::Preferences::GetString("sound") != "off");
    };
    showSwitches();

    ui::Panel(panel, "Divider", {0, 185}, {820, 4}, Style::panelLight, 2);
    ui::ArtImage(panel, "StatisticsIcon", "ui/icon_stats", {-360, 100}, {80, 80});
    ui::Label(panel, "StatisticsCaption", "Statistics", {-90, 100}, {400, 80}, 44, Style::text, Align::Left)->bold =
        true;
    // The values start empty. The sound manager receives the four labels, so it is the place to
    // look for the code that fills them.
    sm->win = StatRow(panel, "Wins", "Wins", -10);
    sm->loss = StatRow(panel, "Losses", "Losses", -100);
    sm->total = StatRow(panel, "Total", "Total", -190);
    sm->datetex = StatRow(panel, "FirstMatch", "First match", -280, 440);

    // Asks first: the reset deletes the name, the statistics and the settings.
    Object* confirmPanel = PopUp(m, "ResetConfirm", {820, 600});
    Object* confirm = confirmPanel->parent();
    ui::Label(confirmPanel, "Title", "Reset all data?", {0, 190}, {720, 90}, 52)->bold = true;
    ui::Label(confirmPanel, "Text", "This deletes your name, your statistics and your settings.", {0, 50},
              {720, 150}, 38, Style::muted);
    Button* cancel = SecondaryButton(confirmPanel, "CancelButton", "Cancel", {-190, -190}, {320, 120},
                                     m.Click([confirm] { confirm->SetActive(false); }));
    // This runs when m no longer exists, so it holds the sound manager pointer and a reference to
    // the engine itself. Both wipes come before the login is loaded.
    SecondaryButton(confirmPanel, "ConfirmButton", "Reset", {190, -190}, {320, 120}, m.Click([sm, &engine = m.engine] {
                        // Back to a fresh install, at once: the login, with nothing of the old player.
                        sm->clear();
                        ForgetIdentity();
                        engine.LoadScene("login");
                    }),
                    "", Style::danger);

    // This button only opens the question; the data is deleted by the confirm button alone.
    SecondaryButton(panel, "ResetButton", "Reset all data", {0, -470}, {620, 120},
                    m.Click([confirm] { confirm->SetActive(true); }), "ui/icon_reset", Style::danger);

    // Registered from the bottom up, so that Esc closes the question before the settings beneath
    // it. Its way back is Cancel, which means Esc cannot reset anything.
    m.navigator->Add(settings, back);
    m.navigator->Add(confirm, cancel);
    return settings;
}

// Help and Quit at the foot of the menu; Esc with nothing open asks whether
// to quit.
void BuildHelpAndQuit(const Menu& m, Object* screen) {
    HelpScreen help = BuildHelpScreen(m.canvas);
    // The help screen is built elsewhere and does not use this menu's Click wrapper, so only the
    // sound is added to its close button here.
    help.close->onClick += [s = m.sound] { s->play_button_sound(); };
    m.navigator->Add(help.cover, help.close);

    Object* panel = PopUp(m, "QuitConfirm", {820, 520});
    Object* confirm = panel->parent();
    ui::Label(panel, "Title", "Quit crossrace?", {0, 140}, {720, 90}, 56)->bold = true;
    ui::Label(panel, "Text", "Your settings and statistics are kept.", {0, 40}, {720, 70}, 36, Style::muted);
    Button* stay = SecondaryButton(panel, "StayButton", "Stay", {-190, -140}, {320, 120},
                                   m.Click([confirm] { confirm->SetActive(false); }));
    ui::MenuButton(panel, "QuitButton", "Quit", {190, -140}, {320, 120},
                   m.Click([] { engine::Application::quitRequested = true; }), "", Style::danger);
    m.navigator->Add(confirm, stay);
    // Esc opens the question, and a second Esc then works its Stay button, so pressing the key
    // repeatedly does not quit the game.
    m.navigator->onEscapeWithNothingOpen += [confirm] { confirm->SetActive(true); };

    SecondaryButton(screen, "HelpButton", "Help", {-230, -875}, {420, 110},
                    m.Click([cover = help.cover] { cover->SetActive(true); }), "ui/icon_help");
    SecondaryButton(screen, "QuitMenuButton", "Quit", {230, -875}, {420, 110},
                    m.Click([confirm] { confirm->SetActive(true); }), "ui/icon_quit");
}

}  // namespace

// The menu: the player's picture, name and account, offline play against the
// computer or friends, the online section, the sound settings with the
// statistics, and the banners.
void BuildMenuScene(engine::Engine& engine) {
    // The room client reports the disconnection the set-up screen waits for
    // through the engine's pump.
    engine::room::RoomClient::Instance().AttachTo(engine);

    // The screen is made first and filled last, so that the pop-ups after it draw on top.
    auto [canvas, screen] = ui::MakeSceneCanvas("Menu");
    Menu m{engine, canvas, BuildSoundManager(engine), nullptr};
    m.navigator = engine.CreateObject("PanelNavigator")->AddComponent<PanelNavigator>();

    OfflineSetupScreen setup =
        BuildOfflineSetupScreen(canvas, m.navigator, [sound = m.sound](std::function<void()> action) {
            return std::function<void()>([sound, action = std::move(action)] {
                sound->play_button_sound();
                action();
            });
        });
    Object* settings = BuildSettings(m);
    AvatarController* avatars = BuildAvatarPicker(m);

    ui::IconButton(screen, "SettingsButton", "ui/icon_menu", "=", {450, 860}, 120,
                   m.Click([settings] { settings->SetActive(true); }));
    ui::Logo(screen, {0, 690}, {760, 260});
    BuildProfile(m, screen, avatars);
    ui::MenuButton(screen, "PlayVsComputerButton", "Play vs Computer", {0, 205}, {860, 150},
                   m.Click([setup] { setup.Open(true); }), "ui/icon_cpu", Style::accent, 52);
    ui::MenuButton(screen, "PlayWithFriendsButton", "Play with Friends", {0, 40}, {860, 150},
                   m.Click([setup] { setup.Open(false); }), "ui/icon_friends", Style::accent, 52);
    HistoryScreens history = BuildHistoryScreens(canvas, m.navigator, [sound = m.sound](std::function<void()> action) {
        return std::function<void()>([sound, action = std::move(action)] {
            sound->play_button_sound();
            action();
        });
    });
    BuildOnlineSection(m, screen, BuildFriendsPopUp(canvas), history);
    BuildBanners(screen);
    BuildHelpAndQuit(m, screen);

    // A match still running for this player: the menu takes it back there.
    Object* back = ui::Overlay(canvas, "BackToYourMatch")->gameObject();
    Object* card = ui::Panel(back, "Card", {0, 0}, {760, 200})->gameObject();
    ui::Label(card, "Text", "Back to your match\u2026", {0, 0}, {700, 120}, 52)->bold = true;
    back->SetActive(false);
    engine.CreateObject("MatchReturn")->AddComponent<MatchReturn>()->notice = back;
}

}  // namespace crossrace::scenes
