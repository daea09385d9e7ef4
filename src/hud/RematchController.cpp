#include "hud/RematchController.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/room/RoomClient.h"
#include "platform/room/wire/Messages.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/CustomLogger.h"

namespace crossrace {

using engine::room::RoomClient;
namespace wire = engine::room::wire;

namespace {
constexpr const char* kAsked = "Waiting...";
}  // namespace

void RematchController::Awake() {
    auto& room = RoomClient::Instance();
    subscriptions_ = {
        room.onRematchOffer += [this](const std::vector<int>& accepted) { Offered(accepted); },
        room.onRematchOff += [this](int reason, int seat) { Off(reason, seat); },
    };
}

bool RematchController::Possible() const {
    const auto& room = RoomClient::Instance();
    // Only a player of the match asks; one who watches it has no seat.
    return !ended_ && !room.OfflineMode() && room.InRoom() && room.Seats() && room.Seats()->yourSeat >= 0;
}

void RematchController::Ask() {
    if (!Possible() || RoomClient::Instance().RematchAsked()) return;
    if (!RoomClient::Instance().AskRematch(true)) return;
    if (playAgain) {
        playAgain->interactable = false;
        if (auto* label = playAgain->gameObject()->Find("Label"))
            if (auto* text = label->GetComponent<engine::Text>()) text->text = kAsked;
    }
    Offered(accepted_);
}

void RematchController::Offered(const std::vector<int>& accepted) {
    if (ended_) return;
    accepted_ = accepted;
    const auto& seats = RoomClient::Instance().Seats();
    int me = seats ? seats->yourSeat : -1;
    bool mine = RoomClient::Instance().RematchAsked() || std::find(accepted.begin(), accepted.end(), me) != accepted.end();
    std::vector<int> others;
    for (int s : accepted)
        if (s != me) others.push_back(s);
    std::vector<int> mineToo = accepted;
    if (mine && std::find(mineToo.begin(), mineToo.end(), me) == mineToo.end()) mineToo.push_back(me);
    if (mine) {
        std::string waiting = Names(mineToo, false);
        Show(waiting.empty() ? "" : "Waiting for " + waiting);
    } else if (!others.empty()) {
        std::string who = Names(others, true);
        Show(who + (others.size() == 1 ? " wants" : " want") + " to play again");
    }
}

void RematchController::Off(int reason, int seat) {
    ended_ = true;
    auto why = static_cast<wire::Reason>(reason);
    std::string name = NameOf(seat);
    if (why == wire::Reason::RematchDeclined && !name.empty())
        Show(name + " does not want to play again");
    else if (why == wire::Reason::RematchLeft && !name.empty())
        Show(name + " left: no rematch");
    else
        Show("No rematch for this match");
    CustomLogger::ShowLog("No rematch: " + status_);
    if (playAgain) playAgain->gameObject()->SetActive(false);
    onChanged();
}

void RematchController::Show(const std::string& text) {
    if (text == status_) return;
    status_ = text;
    if (statusText) {
        statusText->text = text;
        statusText->gameObject()->SetActive(!text.empty());
    }
    onChanged();
}

std::string RematchController::NameOf(int seat) const {
    const auto& seats = RoomClient::Instance().Seats();
    if (!seats || seat < 0 || seat >= static_cast<int>(seats->seats.size())) return "";
    const auto& s = seats->seats[static_cast<std::size_t>(seat)];
    return s.nickName.empty() ? s.userId : s.nickName;
}

std::string RematchController::Names(const std::vector<int>& seats, bool in) const {
    const auto& fixed = RoomClient::Instance().Seats();
    if (!fixed) return "";
    std::string out;
    for (std::size_t s = 0; s < fixed->seats.size(); ++s) {
        if (fixed->seats[s].bot) continue;
        bool listed = std::find(seats.begin(), seats.end(), static_cast<int>(s)) != seats.end();
        if (listed != in) continue;
        out += (out.empty() ? "" : ", ") + NameOf(static_cast<int>(s));
    }
    return out;
}

}  // namespace crossrace
