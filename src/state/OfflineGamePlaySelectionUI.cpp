#include "state/OfflineGamePlaySelectionUI.h"

#include <algorithm>
#include <cctype>

#include "platform/room/RoomClient.h"
#include "platform/ui/Button.h"
#include "platform/text/Utf8.h"
#include "state/CustomLogger.h"
#include "state/GameManager.h"
#include "state/TempGameManager.h"

namespace crossrace {

namespace {
constexpr std::int32_t kOptionCount = 3;

bool IsOption(std::int32_t option) { return option >= 0 && option < kOptionCount; }

std::string Trim(const std::string& s) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(s.begin(), s.end(), space);
    // The base() of the reverse search is one past the last character that is not a space. For a
    // text of spaces only, begin is s.end() and end is s.begin(), so the test below fails and the
    // result is empty.
    auto end = std::find_if_not(s.rbegin(), s.rend(), space).base();
    return begin < end ? std::string(begin, end) : std::string();
}

// Names that differ only in the case of their letters look the same on the panels.
std::string Folded(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void OfflineGamePlaySelectionUI::Awake() {
    // The id is kept for OnDestroy: the handler captures this, so it must be removed before the
    // screen is gone.
    _disconnectedSubscription = engine::room::RoomClient::Instance().onDisconnected += [this] { OnDisconnected(); };
}

void OfflineGamePlaySelectionUI::OfferLastSetUp() {
    if (auto* temp = TempGameManager::instance) {
        versusComputerMode = temp->versusComputerMode;
        botStrength = temp->botStrength;
        turnTimerSeconds = temp->turnTimerSeconds;
        // Both bounds are needed: friendNames is empty until a set-up has been stored, while
        // typedNames has a fixed size.
        for (std::size_t i = 0; i < temp->friendNames.size() && i < typedNames.size(); ++i)
            typedNames[i] = temp->friendNames[i];
    }
}

void OfflineGamePlaySelectionUI::SetCpuSelected(bool value) {
    isVsCpuSelected = value;
    // Changing sides puts both button groups and the shared seat count back to option 0, two
    // seats.
    SetNoOfPlayersFromVS_CPU(0);
    SetNoOfPlayersFromVS_Players(0);
}

void OfflineGamePlaySelectionUI::SetNoOfPlayersFromVS_Players(std::int32_t noOfPlayers) {
    SelectOption(VS_PlayerSelection, noOfPlayers);
}

void OfflineGamePlaySelectionUI::SetNoOfPlayersFromVS_CPU(std::int32_t noOfPlayers) {
    SelectOption(CPU_PlayerSelection, noOfPlayers);
}

void OfflineGamePlaySelectionUI::SelectOption(std::vector<engine::Button*>& buttons, std::int32_t option) {
    if (!IsOption(option)) {
        CustomLogger::ShowErrorLog("No seat option " + std::to_string(option));
        return;
    }
    selectedPlayers = option;
    // A new count puts the players back in order. Otherwise a friend who had swapped to seat 3 of
    // four would keep a seat that a match of three does not have.
    for (int i = 0; i < kMaxPlayers; ++i) seatOf[static_cast<std::size_t>(i)] = i;
    // The chosen option is the one button that cannot be pressed.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]) buttons[i]->interactable = static_cast<std::int32_t>(i) != option;
}

void OfflineGamePlaySelectionUI::SetVersusComputerMode(SelectedGameMode mode) {
    if (mode == SelectedGameMode::Offline || mode == SelectedGameMode::Terminate || mode == SelectedGameMode::Raid)
        versusComputerMode = mode;
}

void OfflineGamePlaySelectionUI::SetTurnTimer(std::int32_t seconds) {
    if (seconds == 0 || seconds == 15 || seconds == 30) turnTimerSeconds = seconds;
}

void OfflineGamePlaySelectionUI::SetTypedName(int player, const std::string& typed) {
    // Player 0 is refused because that name comes from the room client's NickName.
    if (player < 1 || player >= kMaxPlayers) return;
    typedNames[static_cast<std::size_t>(player)] = typed;
}

void OfflineGamePlaySelectionUI::NextSeatFor(int player) {
    int seats = SeatCount();
    if (player < 1 || player >= seats || seats < 3) return;
    // With four seats the step below runs 1, 2, 3 and back to 1, as 3 % 3 + 1 is 1. Two seats were
    // refused above, since their one friend has nowhere else to go.
    auto& mine = seatOf[static_cast<std::size_t>(player)];
    // The first seat is this device's player's; friends share the others.
    int next = mine % (seats - 1) + 1;
    // The holder of the wanted seat gets this friend's old one, so this runs before mine, a
    // reference into seatOf, is overwritten.
    for (int other = 1; other < seats; ++other)
        if (seatOf[static_cast<std::size_t>(other)] == next) seatOf[static_cast<std::size_t>(other)] = mine;
    mine = next;
}

std::string OfflineGamePlaySelectionUI::FriendName(int player) const {
    if (player < 1 || player >= kMaxPlayers) return {};
    std::string name = Trim(typedNames[static_cast<std::size_t>(player)]);
    name.resize(engine::text::PrefixBytes(name, kMaxNameLength));  // on a character boundary
    return name.empty() ? "Player " + std::to_string(player + 1) : name;
}

std::string OfflineGamePlaySelectionUI::FriendsProblem() const {
    // The local player's name takes part, and so do the defaults: with three seats, player 1
    // typing "player 3" clashes with player 2, whose untouched name is "Player 3".
    std::vector<std::string> names{Folded(engine::room::RoomClient::Instance().NickName)};
    for (int k = 1; k < SeatCount(); ++k) names.push_back(Folded(FriendName(k)));
    // Sorting puts equal names side by side, where adjacent_find can see them.
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end() ? SameNameMessage : "";
}

int OfflineGamePlaySelectionUI::PositionOfSeat(int seat, int seats) { return seats == 2 ? seat * 2 : seat; }

void OfflineGamePlaySelectionUI::OnClick_Play() {
    // Checked before disconnecting, so that a clash of names does not cost the player the
    // connection.
    if (!isVsCpuSelected) {
        std::string problem = FriendsProblem();
        if (!problem.empty()) {
            onProblem(problem);
            return;
        }
    }
    auto& client = engine::room::RoomClient::Instance();
    if (client.IsConnected()) {
        // The disconnection handler goes on once the service reports it.
        client.Disconnect();
        // Going on here as well would start the match twice, once now and once from
        // OnDisconnected.
        return;
    }
    SetAndStartScene();
}

void OfflineGamePlaySelectionUI::OnDisconnected() { SetAndStartScene(); }

void OfflineGamePlaySelectionUI::SetAndStartScene() {
    auto* temp = TempGameManager::instance;
    if (!temp) {
        CustomLogger::ShowErrorLog("No TempGameManager to take the offline match");
        return;
    }
    // SeatCount adds 2 to this public field without a check, so a value outside 0 to 2 must stop
    // here.
    if (!IsOption(selectedPlayers)) {
        CustomLogger::ShowErrorLog("No seat option " + std::to_string(selectedPlayers));
        return;
    }

    // Checked again because a disconnection that Play did not ask for comes straight here.
    if (!isVsCpuSelected) {
        std::string problem = FriendsProblem();
        if (!problem.empty()) {
            CustomLogger::ShowErrorLog("The friends' match was not started: " + problem);
            onProblem(problem);
            return;
        }
    }

    // Classic against the computer is the Offline match; Quick and Raid are
    // played in a room of this device's own, as the lobby's computer matches are.
    SelectedGameMode mode = isVsCpuSelected ? versusComputerMode : SelectedGameMode::Offline;
    temp->selectedGameMode = mode;
    temp->botStrength = botStrength;
    temp->turnTimerSeconds = turnTimerSeconds;
    // Stored for a friends' match too, as the names are for a computer match, so OfferLastSetUp
    // can bring back both sides whichever was played.
    temp->versusComputerMode = versusComputerMode;
    temp->friendNames.assign(typedNames.begin(), typedNames.end());
    auto& client = engine::room::RoomClient::Instance();
    client.SetOfflineMode(true);
    temp->SeatThisDevice(SeatCount(), isVsCpuSelected, client.NickName, GameManager::Instance().MyPlayFabId);
    // Must follow SeatThisDevice, which rebuilds playersInfo with the ids that SeatFriends hands
    // out anew.
    if (!isVsCpuSelected) SeatFriends();
    if (mode != SelectedGameMode::Offline)
        client.CreateRoom("", {{"SelectedMode", std::string(ToString(mode))}, {"NumberOfPlayers", std::to_string(SeatCount())}},
                          SeatCount());

    // Raid shares its scene with the Offline match; the stored mode tells them apart.
    temp->LoadSceneBasedOnAddedIndex(mode == SelectedGameMode::Terminate ? "Terminate Mode" : "offlineplay");
}

void OfflineGamePlaySelectionUI::SeatFriends() {
    auto& records = TempGameManager::instance->playersInfo;
    // The seat list comes with the friends' ids in the board's seat order; each
    // friend takes the id of the seat chosen.
    std::vector<std::string> ids;
    // Copied first, since the loop below overwrites ids that a later friend may still need.
    for (std::size_t k = 1; k < records.size(); ++k) ids.push_back(records[k].userId);
    for (std::size_t k = 1; k < records.size(); ++k) {
        records[k].playerName = FriendName(static_cast<int>(k));
        // ids begins with seat 1, hence the - 1. With seatOf {0, 2, 1, 3} and three seats, friend
        // 1 takes ids[1] and friend 2 takes ids[0].
        records[k].userId = ids[static_cast<std::size_t>(seatOf[k] - 1)];
    }
}

}  // namespace crossrace
