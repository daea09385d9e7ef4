#pragma once

#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/ui/AudioClip.h"
#include "platform/ui/Sprite.h"
#include "rules/Types.h"
#include "state/BotStrength.h"

namespace engine {
class AudioSource;
class Image;
}  // namespace engine

namespace crossrace {

class PawnController;
class PlayerInfoUIController;

// The turn engine of one seat: it takes the dice when the turn comes, rolls
// and holds one value, offers it to its pawns, completes the move (extra roll
// after a six, a kill or a pawn reaching home; otherwise the turn passes) and
// counts missed turns. Every device runs it for every seat with the same
// inputs, which keeps the boards in step.
class OfflinePlayerController : public engine::Component {
public:
    PlayerInfoUIController* playerInfoUIController = nullptr;
    std::vector<PawnController*> pawns;
    std::vector<engine::SpriteRef> diceSprites;
    engine::SpriteRef starDice;
    engine::Image* diceMoveTemplate = nullptr;
    int _myIndex = 0;
    bool _canMoveAtleastOnePawn = false;
    int _maxTurns = rules::kMissedTurnsAllowed;  // turns it may still miss
    int _movesInTheList = -1;
    std::vector<PawnController*> _moveablePawn;
    bool _hasExtraKillMove = false;
    bool isBot = false;
    // How the computer plays this seat when isBot is set; the match's
    // setting, copied at seating.
    BotStrength botStrength = BotStrength::Normal;
    bool canPlayTheGame = true;
    bool stopTheGamePlay = false;
    // Its player left the room: ranked after every seat that stayed.
    bool leftTheMatch = false;
    std::string myPlayer;
    int _sixCount = 0;
    std::string _userId;
    engine::AudioSource* audioSource = nullptr;
    engine::Vec3 startScaleWhileMove{1.5f, 1.5f, 1.5f};
    engine::Vec3 endScaleWhileEnd{1, 1, 1};
    // The turn has ended here and passes on in a moment; a late report that
    // it ran out must not count again.
    bool _turnEnding = false;
    // A roll is settling (the 0.3 s before its value is offered): a pawn
    // choice or a departure that came with it waits until it has been applied.
    bool _rollInFlight = false;
    // The seat holds the turn and has not rolled yet (a replay waits for it).
    bool _awaitingRoll = false;

    // Set-up.
    void SetPlayer(int index, const std::string& playerName, const std::string& userId);
    void StartUpSetup();

    // Turn switches.
    void EnableDice();
    void DisableDice();
    void DisableDiceInteraction();
    void DisablePlayer();
    void DisableAll();
    void DisablePlayerUIIfHeLeftTheGame();
    void OnPlayerLeft();

    // Rolling.
    void OnDiceClicked();
    engine::Routine I_OnDiceClicked(int value);

    // Move dispatch.
    engine::Routine SendMovesToPawn();
    void OnPawnClicked(int moveValue);
    void OnPawnClickedCallback(PawnController* pawn);
    void OnMovementCompleted();

    // Completion.
    void MoveCompleted();
    void ClearAllAndSwitchTurn();
    void SendFinishTurnWithDelay();
    void ResetAllAndCompleteTheMove();
    void KickedByThisPawn();
    void ThisPawnKickedOut();

    // The computer player.
    engine::Routine I_EnableBotMove();
    void DoBotDiceRoll();

    // Queries and small operations.
    bool GetIsLocalPlayer() const;
    const std::string& GetUserId() const { return _userId; }
    bool GetBotStatus() const { return isBot; }
    PlayerInfoUIController* GetPlayerUiInfo() const { return playerInfoUIController; }
    void EnableBot(bool value) { isBot = value; }
    void UpdatePawnIndex();
    void ReduceSixCountByOne();
    // This device makes the seat's rolls and choices: its own human, every
    // human in Offline mode, and computer seats in offline play (online the
    // relay plays them).
    bool IsPlayedOnThisDevice() const;
    // Something of this seat is still under way here: a roll settling, a
    // pawn walking, or the pause before a roll with no move completes.
    bool IsBusy() const;
    int PawnsHome() const;

private:
    void PlayClip(const engine::AudioClipRef& clip);
    // An Easy or Hard computer's pawn choice among the movable pawns.
    void ChooseBotPawn();
    // The Normal computer's: the best landing value, equals drawn among.
    void ChooseNormalBotPawn();
    // Ends the seat's turn state without handing the turn on.
    void ClearTurnState();
    engine::Subscriptions _pawnSubscriptions;  // a pawn may outlive its seat
    // The Normal computer's best pawns of a roll, and the values it would
    // steer a roll to; kept to keep their room.
    std::vector<PawnController*> _botCandidates;
    std::vector<int> _botPreferred;
};

}  // namespace crossrace
