#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/room/RoomClient.h"
#include "platform/ui/Sprite.h"
#include "state/NumberOfPlayersAndIsBot.h"

namespace engine {
class Button;
class InputField;
class Object;
class Text;
}  // namespace engine

namespace crossrace {

class PlayWithFriendsClassic;
class WaitingForPlayersManager;

// The lobby's controller: the player's choices for an online match (public or
// private room, seats, stake), the search for a public room with those
// settings or its creation, the wait for players, computer players after the
// wait, private rooms by code, and the launch of the match for every device of
// the room with the seats the relay fixed when the room closed.
class RoomSetupManager : public engine::Component {
public:
    engine::Text* roomIdText = nullptr;
    engine::Text* betvalue = nullptr;
    engine::Text* remtime = nullptr;
    // One entry per seat of the match being formed; an empty one is free.
    std::vector<std::optional<NumberOfPlayersAndIsBot>> _numberOfPlayersAndIsBots;
    bool loadingScene = false;
    engine::Object* waitingForPlayersPanel = nullptr;
    engine::Object* playWithFriendsWaitingForPlayersInClassicPanel = nullptr;
    engine::InputField* roomIdInput = nullptr;
    engine::SpriteRef defaultProfilePic;
    std::int32_t _joinAttemptCount = 0;
    std::int32_t jointime = 30;
    std::vector<engine::room::RoomInfo> _roomInfos;
    double _startedAt = 0;  // when the lobby was joined (an invitation's room is looked for from then)
    bool _balanceAnswered = false;  // the balance request has come back, with a figure or not
    std::int32_t bet = 1;
    engine::Object* bet_page = nullptr;      // the private room's stake page
    engine::Object* play_friends = nullptr;  // the private room's first page
    std::int32_t i = 0;
    std::int32_t betamt_ = 0;
    std::int32_t prizemoney = 0;
    engine::Text* onlineplayer = nullptr;

    // The public stake page, hidden while the private pages show.
    engine::Object* publicPage = nullptr;
    // The lobby's message: a line of text, OK, and "Try again" when there is
    // something to try again.
    engine::Object* messagePanel = nullptr;
    engine::Text* messageText = nullptr;
    engine::Object* retryButton = nullptr;
    // The stake typed on the public page, for stakes that no tile offers.
    engine::InputField* stakeInput = nullptr;

    // The player's coins as the web service last said; unknown until then.
    std::optional<long long> balance;
    // Something the stake tiles or the seat and room buttons show has changed.
    engine::Callback<> onChoicesChanged;

    // Choices.
    void OnClick_PlayOnline();
    void OnClick_PlayWithFriends();
    void OnClickNumberOfPlayers(int playerIndex);
    void inc_bet();
    void dec_bet();
    void OnClick_BetAmount(float betAmount);
    void OnClick_TypedStake();
    void startgame(float betam);
    // Whether the balance covers a stake; otherwise why not, as the tile says it.
    bool CanAfford(float stake, std::string* why = nullptr) const;

    // Public matchmaking.
    void JoinRandomRoom();
    void CreateNewRoom();
    void ResetJoinAttempt();
    engine::Routine AttemptToConnectRoom();
    // Leaves the room being waited in and stops looking (the waiting room's back).
    void CancelSearch();

    // Private rooms.
    void EnablePrivateRoom();
    void DisablePrivateRoom();
    void JoinPlayerPrivateRoom();
    // The room of an accepted invitation (GameManager.joincode), joined by its
    // code once the lobby is joined and the balance is known.
    void JoinInvitedRoom();
    void LoadPrivateRoomScene();
    void openbet();
    void select(int k);
    void OnClick_CreatePrivateRoom(int bet);
    void p_inc_bet();
    void p_dec_bet();
    // Out of a private room's panel, back to its first page.
    void LeavePrivateRoom();

    // The message line; `retry` (when given) is what "Try again" does.
    void ShowMessage(const std::string& text, std::function<void()> retry = nullptr);
    void OnClick_Retry();
    void OnClick_MessageOk();

    const std::vector<std::optional<NumberOfPlayersAndIsBot>>& Seats() const { return _numberOfPlayersAndIsBots; }
    void UpdateProfilePics();
    // The private room's code last drawn.
    static std::string DrawRoomCode();

    static constexpr int kMaxCodeAttempts = 5;
    // The preference that switches computer players off ("off"); on otherwise.
    static constexpr const char* kBotsSetting = "IsBotAvailable";

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::room::Table PublicProperties() const;
    void CreatePrivateRoom(int betAmount);
    void AddBots(const std::vector<std::string>& humans);
    void UpdatePlayersInfo();
    void CheckRoomConditionsAndCloseRoom();
    void LoadTheScene();
    void OnNetworkEvent(const engine::room::EventData& event);
    void OnMatchSeats(const engine::room::MatchSeating& seats);
    void OnJoinedRoom();
    void OnJoinedPrivateRoom();
    void OnPlayerEntered(const engine::room::Player& player);
    void OnPlayerLeft(const engine::room::Player& player);
    void OnMasterClientSwitched(const engine::room::Player& master);
    void OnCreateRoomFailed(int code, const std::string& message);
    void OnJoinRandomFailed(int code, const std::string& message);
    bool AcceptJoinedStake();
    void OnJoinRoomFailed(int code, const std::string& message);
    void OnDisconnected();
    void BackToChoices();
    void I_DownloadProfileImage(int indexToFill);
    engine::Routine I_GetBalance();
    int GetEmptyIndex() const;
    PlayWithFriendsClassic* Panel() const;
    WaitingForPlayersManager* WaitingRoom() const;
    bool IsPrivate() const;

    engine::RoutineId waitingRoutine_ = 0;
    std::function<void()> retry_;
    int codeAttempts_ = 0;
    int privateStake_ = 0;
    bool searching_ = false;
    bool rejoin_ = false;
    std::string joiningCode_;  // the private room asked for by its code, until in or refused
    engine::Subscriptions subscriptions_;  // end with this component
};

}  // namespace crossrace
