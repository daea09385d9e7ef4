/*
 * Works the menu and lobby screens through the engine's input, one pass per pause of engine time.
 * Update chooses the handler by the active scene, and in the lobby step_ carries the progress from
 * one pass to the next. A loading sign or a message on screen goes before the current step. The
 * work ends when a message is kept in outcome_ or when a board scene is active.
 */
#include "app/LobbyAutopilot.h"

#include <vector>

#include "lobby/RoomSetupManager.h"
#include "lobby/test.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/SceneNames.h"
#include "state/DecimalText.h"

namespace crossrace::app {

namespace {
// A friend's code may not be in the lobby's list yet: try again this often.
constexpr int kJoinAttempts = 10;
}  // namespace

engine::Object* LobbyAutopilot::Find(const std::string& name) const { return gameObject()->engine().Find(name); }

bool LobbyAutopilot::Shown(const char* name) const {
    engine::Object* o = Find(name);
    return o && o->activeInHierarchy();
}

// True means the click was sent to the centre of the object's rectangle, not that the screen has
// reacted. A missing, hidden or non-interactable target gets no click and gives false, so the
// caller can stay on its step and try again. An object without a Button is clicked all the same.
bool LobbyAutopilot::Click(const std::string& name) {
    engine::Object* o = Find(name);
    if (!o || !o->activeInHierarchy()) return false;
    auto* button = o->GetComponent<engine::Button>();
    if (button && !button->IsInteractable()) return false;
    gameObject()->engine().input().ClickAt(o->GetCanvasRect().Center());
    return true;
}

// The press and release on the field come first, so that it has the focus when the text arrives. A
// missing field is passed over silently.
void LobbyAutopilot::Type(const std::string& field, const std::string& text) {
    engine::Object* o = Find(field);
    if (!o) return;
    auto& input = gameObject()->engine().input();
    input.PointerDown(o->GetCanvasRect().Center());
    input.PointerUp(o->GetCanvasRect().Center());
    input.TextTyped(text);
    // A click on nothing ends the editing.
    input.PointerDown({1, 1});
    input.PointerUp({1, 1});
}

void LobbyAutopilot::Update() {
    auto& engine = gameObject()->engine();
    if (outcome_ || step_ == Step::Done) return;
    double now = engine::Time::time;
    if (now < actAt_) {
        engine.RequestWakeAt(actAt_);
        return;
    }
    // Set before the handlers run, because they may add to it. With a pause of 0.4, a retried code
    // adds 1.0 and the next pass comes 1.4 s from now; the wake asked for below then comes too
    // early, and the check above asks for the later one.
    actAt_ = now + pause;
    engine.RequestWakeAt(actAt_);
    const std::string& scene = engine.ActiveSceneName();
    if (scene == scenes::kMenu) {
        InMenu();
    } else if (scene == scenes::kLobby) {
        InLobby();
    } else if (scene == scenes::kOfflinePlay || scene == scenes::kTerminateMode) {
        step_ = Step::Done;
    }
}

void LobbyAutopilot::InMenu() {
    bool priv = plan.privateCreate || plan.privateJoin;
    // No step is kept for the menu: the click is repeated each pause until another scene is
    // active.
    Click(priv ? "PrivateRoomButton" : "PublicMatchButton");
}

void LobbyAutopilot::ReadMessage() {
    engine::Object* text = Find("LobbyMessage");
    std::string message;
    if (text)
        if (auto* t = text->Find("Panel/Text"); t && t->GetComponent<engine::Text>())
            message = t->GetComponent<engine::Text>()->text;
    std::fprintf(plan.out, "lobby says: %s\n", message.c_str());
    std::fflush(plan.out);
    // rfind with position 0 tests for a prefix. The counter rises only for this refusal: the first
    // nine lead to another try, and the tenth fails 10 < 10 and becomes the outcome.
    if (plan.privateJoin && message.rfind("No room has the code", 0) == 0 && ++joinAttempts_ < kJoinAttempts) {
        // The friend's room may not be listed yet: like a person, try again.
        Click("OkButton");
        step_ = Step::Code;
        actAt_ += 1.0;
        return;
    }
    // Even an empty message ends the run, since the optional then holds a string and tests true.
    outcome_ = message;
}

// Looks through the tiles under all root objects for one of the right kind with exactly the
// planned stake. The result is that of the final click, so false keeps the caller on the stake
// step.
bool LobbyAutopilot::PickStake(bool friends) {
    std::vector<test*> tiles;
    for (auto& root : gameObject()->engine().roots()) root->GetComponentsInChildren(tiles);
    for (test* tile : tiles)
        if (tile->friends == friends && tile->bet_ == plan.stake) return Click(tile->gameObject()->name());
    if (friends) return false;
    // No tile has it: typed.
    Type("StakeField", DecimalText(plan.stake));
    return Click("PlayStakeButton");
}

void LobbyAutopilot::InLobby() {
    if (Shown("Loading")) return;
    if (Shown("LobbyMessage")) {
        ReadMessage();
        return;
    }
    auto seatsButton = "Seats" + std::to_string(plan.seats);
    switch (step_) {
        case Step::Start:
            // This pass only chooses the route and clicks nothing. A friend's code skips mode,
            // seats and stake; creating a private room skips the mode button.
            if (plan.privateCreate || plan.privateJoin) {
                step_ = plan.privateJoin ? Step::Code : Step::ModeAndSeats;
                return;
            }
            Click(std::string("Mode") + std::string(ToString(plan.mode)));
            step_ = Step::ModeAndSeats;
            return;
        case Step::ModeAndSeats:
            Click(seatsButton);
            if (plan.privateCreate) {
                step_ = Step::Stake;
                actAt_ += pause;
                Click("CreateRoomButton");
                return;
            }
            step_ = Step::Stake;
            return;
        case Step::Stake:
            // The earlier click may not have opened the stake page; it is repeated, without moving
            // on, until the page shows.
            if (plan.privateCreate && !Shown("PrivateStakePage")) {
                Click("CreateRoomButton");
                return;
            }
            if (PickStake(plan.privateCreate)) {
                step_ = Step::Waiting;
                std::fprintf(plan.out, "stake %s picked\n", DecimalText(plan.stake).c_str());
                std::fflush(plan.out);
            }
            return;
        case Step::Code:
            Type("CodeField", *plan.privateJoin);
            Click("JoinButton");
            step_ = Step::Waiting;
            return;
        case Step::Waiting:
            // This step runs again each pause, so the flags keep the two reports to one line each.
            if (!inRoomPrinted_ && engine::room::RoomClient::Instance().InRoom()) {
                inRoomPrinted_ = true;
                std::fprintf(plan.out, "in a room\n");
                std::fflush(plan.out);
            }
            if (plan.privateCreate && Shown("PrivateRoom")) {
                auto* code = Find("RoomCode");
                auto* text = code ? code->GetComponent<engine::Text>() : nullptr;
                if (!codePrinted_ && text && !text->text.empty()) {
                    codePrinted_ = true;
                    std::fprintf(plan.out, "private room code %s\n", text->text.c_str());
                    std::fflush(plan.out);
                }
                // Clicked again on later passes while the private room shows; Click holds back as
                // long as the button is not interactable.
                Click("PlayButton");
            }
            return;
        case Step::Done: return;
    }
}

}  // namespace crossrace::app
