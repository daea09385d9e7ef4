#include "match/MatchPauseHolder.h"

#include "match/MatchPause.h"

namespace crossrace {

void MatchPauseHolder::OnEnable() {
    if (_taken) return;
    _taken = MatchPause::Current();
    if (_taken) _taken->Take();
}

void MatchPauseHolder::OnDisable() {
    // Released only to the match it was taken from: that one may be gone.
    if (_taken && _taken == MatchPause::Current()) _taken->Release();
    _taken = nullptr;
}

}  // namespace crossrace
