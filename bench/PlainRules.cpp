#include "PlainRules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Random.h"

namespace bench_peer {

namespace {
using engine::Random;

constexpr int kPath = 57;       // start cell, 50 track cells, 5 home-column cells, home
constexpr int kHome = kPath - 1;
constexpr int kTrack = 52;
constexpr int kBotNames = 24;   // the bot catalogue's names and pictures
constexpr int kBotPictures = 8;
constexpr int kSteerDivisor = 2;  // GameManager::BotWinLogic

// A short list with its room inline: the floor makes no allocation per roll.
struct Choices {
    std::array<int, 24> item{};
    int size = 0;
    void Add(int v) { item[static_cast<std::size_t>(size++)] = v; }
    int Draw() const { return item[static_cast<std::size_t>(Random::Range(0, size))]; }
};

struct Seat {
    std::string userId;
    int screen = 0;           // screen position: which path the pawns run
    std::array<int, 4> pawn;  // path step, -1 in base
    std::array<bool, 4> home{};
    int score = 0;
    int sixes = 0;
    bool playing = true;
};

int TrackCell(const Seat& s, int step) {
    // Only the first 51 steps lie on the shared track; seat 1 starts at track 0.
    return step <= 50 ? ((s.screen + 3) % 4 * 13 + step) % kTrack : -1;
}

bool Protected(int track) {
    for (int p : {0, 8, 13, 21, 26, 34, 39, 47})
        if (track == p) return true;
    return false;
}

struct Match {
    std::vector<Seat> seats;  // by screen position: the shared order from the local player, the turn order

    // Pawns on each track cell, by seat.
    std::array<std::array<int, 4>, kTrack> on{};

    void Place(std::size_t seat, int step, int delta) {
        int track = TrackCell(seats[seat], step);
        if (step >= 0 && track >= 0) on[static_cast<std::size_t>(track)][seat] += delta;
    }
    // The seat of the one pawn on that cell when it is another seat's; -1 otherwise.
    int LoneOpponent(int track, const Seat& me) const {
        int total = 0, owner = -1;
        for (std::size_t s = 0; s < seats.size(); ++s) {
            total += on[static_cast<std::size_t>(track)][s];
            if (on[static_cast<std::size_t>(track)][s] > 0 && &seats[s] != &me) owner = static_cast<int>(s);
        }
        return total == 1 ? owner : -1;
    }

    // How the computer player rates landing on that step.
    int Point(const Seat& seat, int step) const {
        int track = TrackCell(seat, step);
        if (track >= 0 && Protected(track)) return 20;
        if (track >= 0 && LoneOpponent(track, seat) >= 0) return 40;
        if (step == kHome) return 30;
        return 10;
    }

    // The steered roll: faces that would land a lone opponent, or none.
    Choices Steer(const Seat& seat) const {
        Choices faces;
        if (Random::Range(0, 3000) % kSteerDivisor != 0) return faces;
        for (int p = 0; p < 4; ++p)
            for (int k = 1; k <= 6; ++k) {
                int target = seat.pawn[p] + k;
                if (target >= kPath) break;
                if (Point(seat, target) == 40) faces.Add(k);
            }
        return faces;
    }

    // Moves the pawn; returns whether the seat earned another roll.
    bool Move(std::size_t s, int p, int value) {
        Seat& seat = seats[s];
        if (seat.pawn[p] < 0) {
            seat.pawn[p] = 0;  // onto the protected start cell, no points
            Place(s, 0, +1);
            return false;
        }
        Place(s, seat.pawn[p], -1);
        int to = seat.pawn[p] + value;
        seat.score += value;
        bool extra = false;
        int track = TrackCell(seat, to);
        if (track >= 0 && !Protected(track)) {
            if (int owner = LoneOpponent(track, seat); owner >= 0) {
                Seat& victim = seats[static_cast<std::size_t>(owner)];
                for (int& step : victim.pawn)
                    if (step >= 0 && TrackCell(victim, step) == track) {
                        Place(static_cast<std::size_t>(owner), step, -1);
                        step = -1;
                    }
                if (seat.sixes > 0) --seat.sixes;
                extra = true;
            }
        }
        seat.pawn[p] = to;
        Place(s, to, +1);
        if (to == kHome) {
            seat.home[p] = true;
            seat.score += 56;
            if (seat.sixes > 0) --seat.sixes;
            extra = true;
        }
        return extra;
    }

    // One roll of a seat; returns whether it rolls again.
    bool Roll(std::size_t s, int& rolls) {
        Seat& seat = seats[s];
        Choices faces = Steer(seat);
        int value = faces.size == 0 ? Random::Range(1, 7) : faces.Draw();
        ++rolls;
        bool extra = false;
        if (value == 6) {
            if (seat.sixes == 2) {
                seat.sixes = 0;
                return false;  // the third six in a row is void and ends the turn
            }
            ++seat.sixes;
            extra = true;
        }
        // The computer player's choice: the best-rated movable pawn, a random one of equals.
        Choices best;
        int bestPoint = -1;
        for (int p = 0; p < 4; ++p) {
            int at = seat.pawn[p];
            bool can = at < 0 ? value == 6 : at + value < kPath;
            if (!can) continue;
            int point = at < 0 ? 0 : Point(seat, at + value);
            if (point > bestPoint) {
                best.size = 0;
                bestPoint = point;
            }
            if (point == bestPoint) best.Add(p);
        }
        if (best.size > 0) {
            int p = best.size >= 2 ? best.Draw() : best.item[0];
            extra = Move(s, p, value) || extra;
        }
        return extra;
    }
};
}  // namespace

Result PlayFourBots(std::uint64_t seed) {
    Random::InitState(seed);
    Match m;
    m.seats.push_back(Seat{"you", 0, {-1, -1, -1, -1}});
    for (int s = 1; s < 4; ++s) {
        std::string id;
        do id = "_Bot" + std::to_string(Random::Range(1, 1999));
        while (std::any_of(m.seats.begin(), m.seats.end(), [&](const Seat& x) { return x.userId == id; }));
        m.seats.push_back(Seat{id, 0, {-1, -1, -1, -1}});
    }
    // The shared order is by user id; screen positions and turns go round it
    // from the local player.
    std::stable_sort(m.seats.begin(), m.seats.end(), [](const Seat& a, const Seat& b) { return a.userId < b.userId; });
    auto you = std::find_if(m.seats.begin(), m.seats.end(), [](const Seat& s) { return s.userId == "you"; });
    std::rotate(m.seats.begin(), you, m.seats.end());
    for (int s = 0; s < 4; ++s) m.seats[static_cast<std::size_t>(s)].screen = s;

    // The first turn is given (the computer player draws its pause before it
    // rolls), then each seat's panel draws the computer player's name and picture.
    Random::Range(0.5f, 2.0f);
    std::array<int, 4> names{-1, -1, -1, -1};
    for (int s = 0; s < 4; ++s) {
        int name = -1;
        for (int tries = 0; tries < 16; ++tries) {
            name = Random::Range(0, kBotNames);
            if (std::find(names.begin(), names.end(), name) == names.end()) break;
        }
        names[static_cast<std::size_t>(s)] = name;
        Random::Range(0, kBotPictures);
    }

    Result r;
    int finished = 0;
    std::size_t turn = 0;
    while (finished < 2) {
        Seat& seat = m.seats[turn];
        bool first = r.rolls == 0;
        for (;;) {
            if (!first) Random::Range(0.5f, 2.0f);  // the computer player's pause before it rolls
            first = false;
            if (!m.Roll(turn, r.rolls)) break;
            if (std::all_of(seat.home.begin(), seat.home.end(), [](bool h) { return h; })) break;
        }
        seat.sixes = 0;
        if (seat.playing && std::all_of(seat.home.begin(), seat.home.end(), [](bool h) { return h; })) {
            seat.playing = false;
            ++finished;
        }
        if (finished >= 2) break;
        do turn = (turn + 1) % m.seats.size();
        while (!m.seats[turn].playing);
    }
    for (int s = 0; s < 4; ++s) r.score[static_cast<std::size_t>(s)] = m.seats[static_cast<std::size_t>(s)].score;
    return r;
}

}  // namespace bench_peer
