#pragma once

namespace crossrace {

class OfflinePlayerController;
class PawnController;

// A computer seat's decisions, asked of the rules core on the board as the
// scene shows it, with the game's seeded draws. No state; one instance for
// the process.
class BotController {
public:
    static BotController& Instance();

    // The face a Normal computer steers this roll of the seat to (towards a
    // lone opponent it could send back), or 0 when the roll is a fair one.
    int SteeredFace(const OfflinePlayerController& seat);

    // The pawn the seat's computer (Easy, Normal or Hard) moves its held
    // value with; nullptr when none can move.
    PawnController* ChoosePawn(const OfflinePlayerController& seat);

private:
    BotController() = default;
};

}  // namespace crossrace
