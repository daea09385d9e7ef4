#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crossrace {

// The values run on from one enumeration to the next (10 to 29); three of
// them are the byte codes of network events, so they never change.

enum class SelectedGameMode : std::int32_t { Classic = 10, Terminate = 11, Raid = 12, TeamBattle = 13, Offline = 14 };

enum class NumberOfPlayers : std::int32_t { TwoPlayers = 15, ThreePlayers = 16, FourPlayers = 17 };

enum class EnumRoomEvent : std::int32_t { AddBot = 18, LoadScene = 19 };

enum class MessageEvents : std::int32_t { TextMessage = 20, EmojiMessage = 21 };

enum class GameplayValues : std::int32_t {
    SetTurn = 22,
    PawnClick = 23,
    DiceRotate = 24,
    TurnSwitch = 25,
    SwitchTurnAfterTheMovement = 26
};

enum class LoggedInAs : std::int32_t { Facebook = 27, Guest = 28 };

enum class NetworkState : std::int32_t { GameFinish = 29 };

// Member names as text. The mode's name travels as the room property
// "SelectedMode", so these texts are part of the protocol.
std::string_view ToString(SelectedGameMode value);
std::string_view ToString(NumberOfPlayers value);
std::string_view ToString(EnumRoomEvent value);
std::string_view ToString(MessageEvents value);
std::string_view ToString(GameplayValues value);
std::string_view ToString(LoggedInAs value);
std::string_view ToString(NetworkState value);

// The member for a seat count: 2, 3, and four for anything else.
NumberOfPlayers NumberOfPlayersFor(int seats);

// The member of that exact name, if any.
std::optional<SelectedGameMode> SelectedGameModeFromString(std::string_view name);

template <class E>
constexpr std::int32_t ToInt(E value) {
    return static_cast<std::int32_t>(value);
}

}  // namespace crossrace
