#include "platform/room/RoomClient.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace engine::room {

RoomClient& RoomClient::Instance() {
    static RoomClient* client = new RoomClient();
    return *client;
}

void RoomClient::Reset() {
    connected_ = offline_ = inRoom_ = false;
    roomProperties_.clear();
    players_.clear();
    sent_.clear();
    pending_.clear();
}

void RoomClient::AttachTo(Engine& engine) {
    engine.SetPump("room", [this] { return Service(); });
}

void RoomClient::ClearRoom() {
    inRoom_ = false;
    players_.clear();
    roomProperties_.clear();
}

void RoomClient::Queue(std::function<void()> notification) { pending_.push_back(std::move(notification)); }

bool RoomClient::Service() {
    if (pending_.empty()) return false;
    // Messages wait while a scene loads, so the new scene's listeners get them.
    if (auto* engine = Engine::CurrentOrNull(); engine && engine->IsLoadingScene()) return false;
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& n : due) n();
    return true;
}

void RoomClient::Disconnect() {
    if (!connected_) return;
    connected_ = false;
    ClearRoom();
    Queue([this] { onDisconnected(); });
}

void RoomClient::SetOfflineMode(bool value) {
    double now = Engine::CurrentOrNull() ? Engine::Current().time() : 0;
    // Every offline match asks for offline mode and counts its time from there,
    // also when the previous match left it on.
    if (value) offlineSince_ = now;
    if (value == offline_) return;
    offline_ = value;
    ClearRoom();
}

bool RoomClient::IsMasterClient() const {
    if (offline_) return true;
    if (!inRoom_) return false;
    // The master is the active player with the lowest actor number.
    const Player* master = nullptr;
    for (auto& p : players_)
        if (!p.isInactive && (!master || p.actorNumber < master->actorNumber)) master = &p;
    return master && master->isLocal;
}

void RoomClient::EnterRoom(const Table& properties, std::vector<Player> players) {
    inRoom_ = true;
    roomProperties_ = properties;
    players_ = std::move(players);
}

void RoomClient::PlayerLeft(int actorNumber) {
    auto it = std::find_if(players_.begin(), players_.end(), [&](auto& p) { return p.actorNumber == actorNumber; });
    if (it == players_.end()) return;
    Player gone = *it;
    players_.erase(it);
    Queue([this, gone] { onPlayerLeftRoom(gone); });
}

bool RoomClient::CreateRoom(const std::string&, const Table& customProperties, int) {
    if (!offline_) return false;
    inRoom_ = true;
    roomProperties_ = customProperties;
    players_ = {Player{1, UserId, NickName, true, false}};
    return true;
}

void RoomClient::LeaveRoom(bool) {
    if (!inRoom_) return;
    ClearRoom();
    Queue([this] { onLeftRoom(); });
}

void RoomClient::SetRoomProperties(const Table& changes) {
    if (!inRoom_) return;
    for (auto& [k, v] : changes) roomProperties_[k] = v;
    Queue([this, changes] { onRoomPropertiesChanged(changes); });
}

double RoomClient::Time() const {
    double now = Engine::CurrentOrNull() ? Engine::Current().time() : 0;
    return offline_ ? now - offlineSince_ : now;
}

void RoomClient::RaiseEvent(std::uint8_t code, const std::optional<Table>& content) {
    // Offline, or online without a transport: nobody receives it.
    if (!recordSent_) return;
    int me = 0;
    for (auto& p : players_)
        if (p.isLocal) me = p.actorNumber;
    sent_.push_back(EventData{code, content, me});
}

void RoomClient::Receive(const EventData& event) {
    Queue([this, event] { onEvent(event); });
}

std::vector<EventData> RoomClient::TakeSentEvents() {
    auto out = std::move(sent_);
    sent_.clear();
    return out;
}

}  // namespace engine::room
