#include "app/MatchObserver.h"

#include "board/PawnController.h"
#include "hud/PlayerInfoUIController.h"
#include "hud/WonPlayerCard.h"
#include "hud/WonUIController.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/ui/Text.h"
#include "turn/OfflinePlayerController.h"

namespace crossrace::app {

void MatchObserver::Line(const char* what, const std::string& text) {
    std::fprintf(out, "%8.2f  %-7s %s\n", engine::Time::time, what, text.c_str());
}

// Negative indices stand for the base, so 0 is already a cell on the path.
std::string MatchObserver::Where(int index) { return index < 0 ? "base" : "cell " + std::to_string(index); }

void MatchObserver::Attach() {
    auto* game = OfflineGameplay::instance;
    if (!game) return;
    subscriptions_ += game->onTurnGiven += [this](OfflinePlayerController* seat) { Line("turn", seat->myPlayer); };
    // A match that starts at once (a private room) has given its first turn already.
    if (auto* seat = game->GetCurrentPlayer()) Line("turn", seat->myPlayer);
    // Online a click asks the relay, whose roll comes back to be applied.
    auto roll = [this](int value, OfflinePlayerController* seat) {
        Line("roll", seat->myPlayer + " " + std::to_string(value));
    };
    if (game->Refereed())
        subscriptions_ += game->onRollApplied += roll;
    else
        subscriptions_ += game->onDiceRotateCallback += roll;
    if (printDigests)
        subscriptions_ += game->onBoardDigest += [this](int move, const std::string& digest) {
            Line("digest", std::to_string(move) + " " + digest);
        };
    for (auto* seat : game->OfflinePlayerControllers) {
        // A room's computer player may be named already: its seat is said all the same.
        bool named = game->Refereed() && seat->isBot;
        seen_.push_back({seat, named ? seat->GetUserId() : seat->myPlayer, seat->_maxTurns, seat->canPlayTheGame});
        for (PawnController* pawn : seat->pawns) {
            subscriptions_ += pawn->onPawnClickCallback += [this, seat, pawn](int value) {
                int from = pawn->GetCurrentIndex();
                int to = from < 0 ? 0 : from + value;
                Line("move", seat->myPlayer + " pawn " + std::to_string(pawn->pawnIndex) + " " + Where(from) + " -> " +
                                 Where(to) + " (" + std::to_string(value) + ")");
            };
            subscriptions_ += pawn->kickedByThisPawn += [this, seat, pawn] {
                bool home = !pawn->Path().empty() && pawn->GetCurrentCell() == pawn->Path().back();
                std::string who = seat->myPlayer + " pawn " + std::to_string(pawn->pawnIndex);
                if (home)
                    Line("home", who);
                else
                    Line("kill", who + " on " + Where(pawn->GetCurrentIndex()));
            };
            subscriptions_ += pawn->pawnKickedOut += [this, seat, pawn] {
                Line("back", seat->myPlayer + " pawn " + std::to_string(pawn->pawnIndex) + " is back in base");
            };
        }
    }
}

void MatchObserver::Poll() {
    for (auto& s : seen_) {
        if (s.seat->myPlayer != s.name) {
            Line("name", s.name + " plays as " + s.seat->myPlayer);
            s.name = s.seat->myPlayer;
        }
        // Only a drop is reported; a rise leaves the snapshot alone. From 3 to 2 prints "(2
        // left)", and a count below zero prints as 0.
        if (s.seat->_maxTurns < s.maxTurns) {
            s.maxTurns = s.seat->_maxTurns;
            Line("missed", s.seat->myPlayer + " (" + std::to_string(std::max(0, s.maxTurns)) + " left)");
        }
        // The snapshot's flag is cleared and not set again, so a seat's end is written once.
        if (s.playing && !s.seat->canPlayTheGame) {
            s.playing = false;
            if (s.seat->stopTheGamePlay)
                Line("out", s.seat->myPlayer + " missed three turns");
            else
                Line("done", s.seat->myPlayer + " stops playing with " + std::to_string(s.seat->PawnsHome()) +
                                 " pawns home");
        }
    }
}

void MatchObserver::PrintRanking() {
    auto* game = OfflineGameplay::instance;
    if (!game || !game->wonUI) return;
    auto* won = game->wonUI;
    std::fprintf(out, "ranking\n");
    int rank = 0;
    for (auto* card : won->wonPlayerCards) {
        ++rank;
        if (!card->gameObject()->activeSelf()) continue;
        const std::string& prize = card->prizeAmount->text;
        std::fprintf(out, "  %d  %-16s %5s points  prize %s\n", rank, card->playerNameText->text.c_str(),
                     card->pointsText->text.c_str(), prize.empty() ? "none" : prize.c_str());
    }
    std::fprintf(out, "%s\n%s\n", won->rankText->text.c_str(), won->prizeAmountText->text.c_str());
    if (!game->DiceCheck().empty()) std::fprintf(out, "%s: %s\n", OfflineGameplay::kDiceMismatch, game->DiceCheck().c_str());
}

}  // namespace crossrace::app
