#include "scenes/ChatScreens.h"

#include "lobby/ChatManager.h"
#include "lobby/FriendsPanel.h"
#include "lobby/InvitationPanel.h"
#include "lobby/InviteList.h"
#include "lobby/MatchWatcher.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scenes/Catalogues.h"
#include "scenes/SceneNames.h"
#include "scenes/Ui.h"
#include "shell/soundmanager.h"
#include "state/GameManager.h"

namespace crossrace::scenes {

using engine::Object;
using Style = ui::Style;
using Align = engine::Text::Align;

namespace {
// Clicks sound like every other button of the screen underneath.
std::function<void()> Clicking(std::function<void()> action) {
    // The sound object is looked up at each click, not when the button is built, because these
    // buttons can outlive the scene underneath. A scene without one simply stays silent, and the
    // action still runs.
    return [action = std::move(action)] {
        if (auto* sound = engine::Engine::Current().FindObjectOfType<soundmanager>()) sound->play_button_sound();
        action();
    };
}
}  // namespace

void BuildChatObjects() {
    auto* chat = ui::FullScreen(nullptr, "ChatManager")->AddComponent<ChatManager>();
    // An accepted invitation leads to the lobby, which joins the room by its code.
    chat->InvitationAccepted += [](const ChatManager::Invitation& invitation) {
        auto& gm = GameManager::Instance();
        // The code and the sender are stored before the scene is loaded, so they are in place when
        // the lobby starts. If the lobby is already the active scene, it is not loaded again.
        gm.joincode = invitation.roomCode;
        gm.joinerid = invitation.senderId;
        auto& engine = engine::Engine::Current();
        if (engine.ActiveSceneName() != kLobby) engine.LoadScene(kLobby);
    };

    Object* root = ui::Node(nullptr, "InvitationOverlay", {0, 0}, {1080, 1920});
    auto* invitation = root->AddComponent<InvitationPanel>();
    Object* popup = ui::Node(root, "InvitationPopup", {0, 0}, {1080, 1920});
    ui::Overlay(popup, "Shade");
    Object* card = ui::ArtPanel(popup, "InvitationCard", {0, 0}, {900, 620})->gameObject();
    ui::Label(card, "InvitationTitle", "Invitation", {0, 220}, {800, 80}, 50)->bold = true;
    invitation->messageText = ui::Label(card, "InvitationMessage", "", {0, 40}, {800, 260}, 40);
    Object* choice = ui::Node(card, "InvitationChoice", {0, -190}, {800, 130});
    ui::MenuButton(choice, "InvitationAcceptButton", "Accept", {200, 0}, {340, 120},
                   Clicking([invitation] { invitation->OnClick_Accept(); }));
    Object* decline = ui::MenuButton(choice, "InvitationDeclineButton", "Decline", {-200, 0}, {340, 120},
                                     Clicking([invitation] { invitation->OnClick_Decline(); }), "", Style::panelLight)
                          ->gameObject();
    ui::ButtonLabel(decline->GetComponent<engine::Button>())->color = Style::text;
    // The component sits on the root while only the pop-up below it is hidden, so the panel object
    // itself stays active and can bring the pop-up back.
    invitation->panel = popup;
    // A match is not left by accident: the invitation waits until it is over.
    invitation->acceptBlocked = [] {
        // A reason is given only while a match exists and is not over. With no match, or once
        // gameover is set, the text is empty.
        auto* game = OfflineGameplay::instance;
        return game && !game->gameover ? std::string("Finish the match first: the invitation waits for you.")
                                       : std::string();
    };
    popup->SetActive(false);
}

void BuildInviteRows(Object* inviteList, const std::function<std::function<void()>(std::function<void()>)>& click) {
    auto* list = inviteList->AddComponent<InviteList>();
    for (int i = 0; i < 3; ++i) {
        // The rows stand at y = 50, -30 and -110; at 72 high, a step of 80 leaves 8 between them.
        const float y = 50.0f - 80.0f * i;
        Object* row = ui::Node(inviteList, "InviteRow" + std::to_string(i), {0, y}, {860, 72});
        InviteList::Row r;
        r.root = row;
        r.name = ui::Label(row, "FriendName", "", {-140, 0}, {560, 64}, 36, Style::text, Align::Left);
        // The button passes its index, so row i must also be entry i of list->rows. Pushing once
        // per pass keeps the two equal.
        r.invite = ui::TextButton(row, "InviteButton", "Invite", {310, 0}, {220, 64},
                                  click([list, i] { list->OnClick_Invite(i); }), Style::accent, 32);
        list->rows.push_back(r);
    }
    list->emptyText = ui::Label(inviteList, "InviteEmpty", "", {0, 40}, {860, 60}, 32, Style::muted);
    inviteList->SetActive(true);
}

Object* BuildFriendsPopUp(Object* canvas) {
    Object* root = ui::Node(canvas, "FriendsList", {0, 0}, {1080, 1920});
    ui::Overlay(root, "Shade");
    Object* card = ui::ArtPanel(root, "FriendsCard", {0, 0}, {920, 1240})->gameObject();
    ui::Label(card, "FriendsTitle", "Friends", {0, 540}, {800, 80}, 54)->bold = true;
    Object* list = ui::Node(card, "FriendsRows", {0, 60}, {820, 800});
    auto* panel = list->AddComponent<FriendsPanel>();
    constexpr int kRows = 8;
    panel->defaultPicture = DefaultAvatar();
    panel->onlineColour = Style::success;
    panel->awayColour = Style::accent;
    panel->offlineColour = Style::muted;
    for (int i = 0; i < kRows; ++i) {
        float y = 350.0f - 100.0f * i;
        engine::Image* picture = ui::Picture(list, "FriendPicture" + std::to_string(i), nullptr, {-365, y}, {80, 80});
        picture->gameObject()->SetActive(false);
        panel->pictures.push_back(picture);
        // On the picture's lower right, ringed in the card's colour.
        Object* ring = ui::Panel(picture->gameObject(), "Ring", {28, -28}, {30, 30}, Style::panel, 15)->gameObject();
        engine::Image* dot = ui::Panel(ring, "Dot", {0, 0}, {22, 22}, Style::muted, 11);
        panel->dots.push_back(dot);
        panel->rows.push_back(
            ui::Label(list, "FriendRow" + std::to_string(i), "", {-10, y}, {560, 90}, 40, Style::text, Align::Left));
        auto row = static_cast<std::size_t>(i);
        engine::Button* watch = ui::TextButton(list, "WatchButton" + std::to_string(i), "Watch", {340, y}, {150, 76},
                                               Clicking([panel, row] { panel->WatchRow(row); }), Style::accent, 34);
        watch->gameObject()->SetActive(false);
        panel->watchButtons.push_back(watch);
    }
    panel->statusText = ui::Label(card, "FriendsStatus", "", {0, -400}, {820, 100}, 34, Style::muted);
    // On the canvas, which stays active while the list is closed.
    auto* watcher = canvas->AddComponent<MatchWatcher>();
    watcher->status = panel->statusText;
    ui::MenuButton(card, "FriendsCloseButton", "Close", {0, -520}, {360, 120},
                   Clicking([root] { root->SetActive(false); }));
    root->SetActive(false);
    return root;
}

}  // namespace crossrace::scenes
