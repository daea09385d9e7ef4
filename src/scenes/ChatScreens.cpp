#include "scenes/ChatScreens.h"

#include "lobby/ChatManager.h"
#include "lobby/FriendsPanel.h"
#include "lobby/InvitationPanel.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scenes/Ui.h"
#include "shell/soundmanager.h"

namespace crossrace::scenes {

using engine::Object;
using Style = ui::Style;
using Align = engine::Text::Align;

namespace {
// Clicks sound like every other button of the screen underneath.
std::function<void()> Clicking(std::function<void()> action) {
    return [action = std::move(action)] {
        if (auto* sound = engine::Engine::Current().FindObjectOfType<soundmanager>()) sound->play_button_sound();
        action();
    };
}
}  // namespace

void BuildChatObjects() {
    ui::FullScreen(nullptr, "ChatManager")->AddComponent<ChatManager>();

    Object* root = ui::Node(nullptr, "InvitationOverlay", {0, 0}, {1080, 1920});
    auto* invitation = root->AddComponent<InvitationPanel>();
    Object* popup = ui::Node(root, "InvitationPopup", {0, 0}, {1080, 1920});
    ui::Overlay(popup, "Shade");
    Object* card = ui::ArtPanel(popup, "InvitationCard", {0, 0}, {900, 620})->gameObject();
    ui::Label(card, "InvitationTitle", "Invitation", {0, 220}, {800, 80}, 50)->bold = true;
    invitation->messageText = ui::Label(card, "InvitationMessage", "", {0, 60}, {800, 200}, 42);
    invitation->noticeText = ui::Label(card, "InvitationNotice", "", {0, 40}, {800, 240}, 40, Style::muted);
    invitation->buttons = ui::Node(card, "InvitationChoice", {0, -190}, {800, 130});
    ui::MenuButton(invitation->buttons, "InvitationAcceptButton", "Accept", {200, 0}, {340, 120},
                   Clicking([invitation] { invitation->OnClick_Accept(); }));
    Object* decline = ui::MenuButton(invitation->buttons, "InvitationDeclineButton", "Decline", {-200, 0}, {340, 120},
                                     Clicking([invitation] { invitation->OnClick_Decline(); }), "", Style::panelLight)
                          ->gameObject();
    ui::ButtonLabel(decline->GetComponent<engine::Button>())->color = Style::text;
    invitation->okButton = ui::MenuButton(card, "InvitationOkButton", "OK", {0, -190}, {340, 120},
                                          Clicking([invitation] { invitation->OnClick_Ok(); }))
                               ->gameObject();
    invitation->panel = popup;
    popup->SetActive(false);
}

Object* BuildFriendsPopUp(Object* canvas) {
    Object* root = ui::Node(canvas, "FriendsList", {0, 0}, {1080, 1920});
    ui::Overlay(root, "Shade");
    Object* card = ui::ArtPanel(root, "FriendsCard", {0, 0}, {920, 1240})->gameObject();
    ui::Label(card, "FriendsTitle", "Friends", {0, 540}, {800, 80}, 54)->bold = true;
    Object* list = ui::Node(card, "FriendsRows", {0, 60}, {820, 800});
    auto* panel = list->AddComponent<FriendsPanel>();
    constexpr int kRows = 8;
    for (int i = 0; i < kRows; ++i)
        panel->rows.push_back(ui::Label(list, "FriendRow" + std::to_string(i), "", {0, 350.0f - 100.0f * i}, {820, 90}, 40,
                                        Style::text, Align::Left));
    panel->statusText = ui::Label(card, "FriendsStatus", "", {0, -400}, {820, 100}, 34, Style::muted);
    ui::MenuButton(card, "FriendsCloseButton", "Close", {0, -520}, {360, 120},
                   Clicking([root] { root->SetActive(false); }));
    root->SetActive(false);
    return root;
}

}  // namespace crossrace::scenes
