#include "hud/AwaySeatNotices.h"

#include "hud/ConnectionPanel.h"
#include "hud/PanelNotice.h"
#include "hud/PlayerInfoUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Text.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace {

using engine::room::RoomClient;

namespace {
OfflinePlayerController* SeatAt(int seat) {
    auto* game = OfflineGameplay::instance;
    if (!game || seat < 0 || seat >= static_cast<int>(game->orderedOfflinePlayerControllers.size())) return nullptr;
    return game->orderedOfflinePlayerControllers[static_cast<std::size_t>(seat)];
}
PanelNotice* NoticeOf(OfflinePlayerController* seat) {
    auto* panel = seat ? seat->GetPlayerUiInfo() : nullptr;
    return panel && panel->notice && panel->gameObject()->activeInHierarchy() ? panel->notice : nullptr;
}
}  // namespace

void AwaySeatNotices::Awake() {
    auto& room = RoomClient::Instance();
    subscriptions_ = {
        room.onSeatAway += [this](int seat, double left) { Away(seat, left); },
        room.onSeatBack += [this](int seat) { Back(seat); },
    };
}


std::string AwaySeatNotices::TextFor(int seat) const {
    auto it = until_.find(seat);
    auto* s = SeatAt(seat);
    if (it == until_.end() || !s) return {};
    double left = it->second - RoomClient::Instance().Time();
    return s->myPlayer + " lost the connection (" + ConnectionPanel::Clock(left) + ")";
}

void AwaySeatNotices::Away(int seat, double secondsLeft) {
    if (!SeatAt(seat)) return;
    until_[seat] = RoomClient::Instance().Time() + secondsLeft;
    Update();
}

void AwaySeatNotices::Back(int seat) {
    until_.erase(seat);
    if (auto* s = SeatAt(seat))
        if (auto* notice = NoticeOf(s)) notice->Show(s->myPlayer + " is back", kBackSeconds);
}

void AwaySeatNotices::Update() {
    if (until_.empty()) return;
    double now = RoomClient::Instance().Time();
    for (auto it = until_.begin(); it != until_.end();) {
        auto* seat = SeatAt(it->first);
        // Gone for good: the relay's departure takes the seat out.
        if (!seat || it->second <= now || seat->leftTheMatch) {
            it = until_.erase(it);
            continue;
        }
        if (auto* notice = NoticeOf(seat)) {
            std::string text = TextFor(it->first);
            // Over any other notice of the seat, which a missed turn may bring.
            if (!notice->IsShown() || notice->Message().find(" lost the connection (") == std::string::npos)
                notice->Show(text, it->second - now + 1);
            else if (notice->text)
                notice->text->text = text;
        }
        ++it;
    }
    gameObject()->engine().RequestWakeAt(engine::Time::time + 0.25);
}

}  // namespace crossrace
