#pragma once

#include <cstddef>
#include <string>

#include "match/MatchRecord.h"
#include "platform/core/Component.h"

namespace crossrace {

class OfflineGameplay;

// Plays a recorded match again on the board scene: every seat is played from
// the record, each action applied through the match controller as it was at
// first, at the same time after the one before it (later when the board is not
// ready for it yet). A line that does not fit the board (a roll out of turn, a
// pawn that cannot move that value) stops the replay with that line. While one
// is alive, nobody at this device rolls or chooses: people's dice and pawns
// do not answer clicks, the computer players do not think, turns do not run
// out by themselves.
class MatchReplay : public engine::Component {
public:
    enum class State { Playing, Done, DoesNotFit };

    static inline MatchReplay* instance = nullptr;
    static bool Playing() { return instance != nullptr; }

    // How long past its time a line may wait for the board to be ready for it.
    static constexpr double kPatience = 10;

    void Load(MatchRecord record) { record_ = std::move(record); }
    const MatchRecord& record() const { return record_; }
    // The relay refereed the recorded match: it drew the first turn, and moved
    // a seat's only movable pawn with no line for it.
    bool Refereed() const { return !record_.commitment.empty(); }
    // The display name the record gives this seat, when it gives one.
    bool RecordedName(const std::string& userId, std::string& name) const;

    State state() const { return state_; }
    // Why the replay stopped, with the line, or how it ended.
    const std::string& message() const { return message_; }
    std::size_t applied() const { return next_; }
    // The game time at which the next line is due (infinity when none is).
    double NextDue() const;
    // Applies what is due and checks the end; runs every frame, and once more
    // after the frame that ended the match.
    void Advance();

protected:
    void Awake() override;
    void Start() override;
    void Update() override { Advance(); }
    void OnDestroy() override;

private:
    // True when the action was applied; false with an empty `why` when the
    // board is not ready for it yet, with a reason when it never will be.
    bool TryApply(OfflineGameplay& game, const MatchRecord::Action& a, std::string& why);
    void Stop(const MatchRecord::Action* a, const std::string& why);
    void CheckEnd(OfflineGameplay& game);

    MatchRecord record_;
    std::size_t next_ = 0;
    double start_ = 0;  // game time of the board's first frame
    double lag_ = 0;    // how much later than recorded the replay runs
    State state_ = State::Playing;
    std::string message_;
};

}  // namespace crossrace
