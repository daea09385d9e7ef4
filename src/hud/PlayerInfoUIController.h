#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/ui/Animator.h"
#include "state/AppConstants.h"

namespace engine {
class Button;
class Image;
class InputField;
class Object;
class Text;
}  // namespace engine

namespace crossrace {

class ChatBubble;
class MyTurnArrowIndicator;
class PanelNotice;
class OfflinePlayerController;
class botdetails;

// One seat's panel: name and avatar with a small statistics pop-up, the dice
// button with its roll animation, the die faces collected this turn, the turn
// arrow, the score, the turn countdown with its missed-turn markers, and the
// chat field. It holds no rules; the seat and its pawns drive it.
class PlayerInfoUIController : public engine::Component {
public:
    int PlayerScore = 0;
    engine::Text* scoreInfo = nullptr;
    engine::Image* playerImage = nullptr;
    engine::Text* playerName = nullptr;
    // Marks a computer player in a room of the service, where it plays for a stake like the others.
    engine::Object* computerBadge = nullptr;
    engine::Object* diceUI = nullptr;
    engine::Object* skip_box = nullptr;
    engine::Object* player_information = nullptr;
    engine::Button* diceBtn = nullptr;
    engine::Text* movesText = nullptr;
    MyTurnArrowIndicator* myTurnArrowIndicator = nullptr;
    engine::Object* diceMovesParentTransform = nullptr;
    std::vector<engine::Image*> availableMoves;
    OfflinePlayerController* _offlinePlayerController = nullptr;
    // The chat field: only the panel of the seat played on this device has
    // one, and only in a match in a room.
    engine::InputField* messageBox = nullptr;
    // No emoji pictures are sent: chat shows as text, in chatBubble.
    engine::Image* chatEmoji = nullptr;
    // The bubble that shows the seat's chat text; may be absent.
    ChatBubble* chatBubble = nullptr;
    engine::Image* timerFillImage = nullptr;
    bool _isStarted = false;
    bool _isPaused = true;
    // The length of the countdown; 0: none (a match on this device may be
    // played without one).
    int turnSeconds = AppConstants::TimeForMoveTimer;
    botdetails* botss = nullptr;
    std::string win, loss, total;
    static inline const int Rotate = engine::Animator::StringToHash("Rotate");
    // A message on the panel for a moment; may be absent.
    PanelNotice* notice = nullptr;
    // The countdown's colour, and its colour in the last seconds, when it
    // ticks.
    engine::Color timerColour = engine::Color::White();
    engine::Color timerWarningColour = engine::Color::Red();
    static constexpr float kWarningSeconds = 5;

    // Who sits here.
    // A computer player of a room of the service (not of a match on this device).
    static bool IsRoomComputer(const OfflinePlayerController& seat);
    void SetPlayerInfo(OfflinePlayerController* offlinePlayerController);
    void ShowPlayerInfo();
    engine::Image* GetUserAvatar() const { return playerImage; }

    // Dice.
    void SetPlayerDice(bool value);
    void SetBtnInteractable(bool value);
    engine::Button* GetDice() const { return diceBtn; }
    void EnableAnimation();
    void OnValueReceived(int value);
    void AddNewDiceImageMove(int value);
    void RemoveDiceImageBasedOnPressedValue(int value);
    void SetAvailableMoves(const std::string& moves);
    void ShowNotice(const std::string& message);

    // Score: the cells a move walked, and the rules' bonus on arriving home.
    void UpdatePlayerScore(int scoreToAdd);
    void MutiplyPlayerScore();
    void UpdateScoreInfo();
    void ResetPlayerScoreIfThePlayerLeftTheGame() { PlayerScore = 0; }

    // Chat: sends the text to the others, shows it in this panel's bubble and
    // empties the field. Blank text sends nothing; a text beyond the field's
    // limit is cut to it.
    void OnEndEditInput(const std::string& text);
    // Shows chat text from this seat in its bubble, the sender's own too.
    void ShowReceivedMessage(const std::string& message);

    void DisableAll();

    // The turn countdown.
    void StartTimer();
    void PauseTimer();
    void RestartTimer();
    // RestartTimer, then StartTimer: the countdown from full for the turn's
    // next step.
    void RestartAndStartTimer();
    void UpdateTimer();
    void SendFinishTurn();
    engine::Routine skip(int i);

protected:
    void Start() override;
    void Update() override;

private:
    engine::Routine player_details();
    // Names a computer seat of a room; false for any other seat.
    bool NameRoomComputer();
    // The last whole second of the warning that ticked; 0 before the warning.
    int _tickedSecond = 0;
    // Dice images of earlier rolls, hidden, shown again for the next ones.
    std::vector<engine::Image*> _spareDiceImages;
    void PutAwayDiceImage(engine::Image* image);
};

}  // namespace crossrace
