/*
 * Turns the game's enumerations into their member names and finds a game mode again from such a
 * name. Each ToString is a switch without a default; a value that matches no member, such as a
 * number cast to the type, reaches the empty text after it. The returned views point at string
 * literals, so they stay valid for the whole run. The search for a mode goes through the same
 * ToString, so both directions share one spelling.
 */
#include "state/Enumerations.h"

namespace crossrace {

std::string_view ToString(SelectedGameMode value) {
    switch (value) {
        case SelectedGameMode::Classic: return "Classic";
        case SelectedGameMode::Terminate: return "Terminate";
        case SelectedGameMode::Raid: return "Raid";
        case SelectedGameMode::TeamBattle: return "TeamBattle";
        case SelectedGameMode::Offline: return "Offline";
    }
    return "";
}

NumberOfPlayers NumberOfPlayersFor(int seats) {
    return seats == 2 ? NumberOfPlayers::TwoPlayers : seats == 3 ? NumberOfPlayers::ThreePlayers : NumberOfPlayers::FourPlayers;
}

std::string_view ToString(NumberOfPlayers value) {
    switch (value) {
        case NumberOfPlayers::TwoPlayers: return "TwoPlayers";
        case NumberOfPlayers::ThreePlayers: return "ThreePlayers";
        case NumberOfPlayers::FourPlayers: return "FourPlayers";
    }
    return "";
}

std::string_view ToString(EnumRoomEvent value) {
    switch (value) {
        case EnumRoomEvent::AddBot: return "AddBot";
        case EnumRoomEvent::LoadScene: return "LoadScene";
    }
    return "";
}

std::string_view ToString(MessageEvents value) {
    switch (value) {
        case MessageEvents::TextMessage: return "TextMessage";
        case MessageEvents::EmojiMessage: return "EmojiMessage";
    }
    return "";
}

std::string_view ToString(GameplayValues value) {
    switch (value) {
        case GameplayValues::SetTurn: return "SetTurn";
        case GameplayValues::PawnClick: return "PawnClick";
        case GameplayValues::DiceRotate: return "DiceRotate";
        case GameplayValues::TurnSwitch: return "TurnSwitch";
        case GameplayValues::SwitchTurnAfterTheMovement: return "SwitchTurnAfterTheMovement";
    }
    return "";
}

std::string_view ToString(LoggedInAs value) {
    switch (value) {
        case LoggedInAs::Facebook: return "Facebook";
        case LoggedInAs::Guest: return "Guest";
    }
    return "";
}

std::string_view ToString(NetworkState value) {
    switch (value) {
        case NetworkState::GameFinish: return "GameFinish";
    }
    return "";
}

std::optional<SelectedGameMode> SelectedGameModeFromString(std::string_view name) {
    // The list has to name each mode: one left out here would still turn into text but could not
    // be found from it. The comparison is exact, so "Raid" gives Raid while "raid" and an empty
    // name give nothing.
    for (auto m : {SelectedGameMode::Classic, SelectedGameMode::Terminate, SelectedGameMode::Raid,
                   SelectedGameMode::TeamBattle, SelectedGameMode::Offline})
        if (ToString(m) == name) return m;
    return std::nullopt;
}

}  // namespace crossrace
