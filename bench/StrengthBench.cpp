// The strength table: many seeded Classic matches of computer players only,
// one seat of one strength against the others of another, that seat's place in
// the turn order rotated through the seats. For each line, how often the one
// seat is ranked first (by points, the game's own ranking) and how often it is
// the first to bring all its pawns home, each with a 95 % interval, beside the
// share an equal player gets and a measured line of equals. The process-wide
// match state allows one match per process at a time, so matches run in forked
// worker processes.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/MatchSetup.h"
#include "match/OfflineGameplay.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/room/RoomClient.h"
#include "scenes/SceneNames.h"
#include "state/TempGameManager.h"
#include "turn/HardBot.h"
#include "turn/OfflinePlayerController.h"

namespace {

using crossrace::BotStrength;

// One row of the table: a single seat of strength `one` against `seats - 1` seats of strength
// `others`. `seats` also sets how far the turn position rotates and the share an equal player
// gets, 100 / seats per cent.
struct Line {
    const char* name;
    int seats;
    BotStrength one;
    BotStrength others;
    double goal;  // share ranked first to reach, 0 for none
};

const Line kLines[] = {
    {"Hard vs 3 Normal", 4, BotStrength::Hard, BotStrength::Normal, 0.40},
    {"Normal vs 3 Easy", 4, BotStrength::Normal, BotStrength::Easy, 0},
    {"Hard vs 3 Easy", 4, BotStrength::Hard, BotStrength::Easy, 0},
    {"Hard vs Normal", 2, BotStrength::Hard, BotStrength::Normal, 0.70},
    {"reference: Normal vs 3 Normal", 4, BotStrength::Normal, BotStrength::Normal, 0},
    {"reference: Normal vs Normal", 2, BotStrength::Normal, BotStrength::Normal, 0},
};
constexpr int kLineCount = sizeof kLines / sizeof kLines[0];

// `matches` counts the matches that ended and is the divisor of both shares; one that ran out of
// game time goes to `stuck` instead.
struct Tally {
    long matches = 0, first = 0, firstHome = 0, stuck = 0;
};

// One match; true when it ended. The one seat sits at `position` in the turn order.
bool Play(const Line& line, std::uint64_t seed, int position, bool& first, bool& firstHome) {
    // Seeding comes before the engine and the scenes exist, so draws made during set-up follow
    // from the seed too.
    engine::Random::InitState(seed);
    engine::Engine engine;
    engine::room::RoomClient::Instance().Reset();
    engine.LoadSceneNow(crossrace::scenes::kStart);
    crossrace::app::MatchSetup setup;
    setup.mode = crossrace::SelectedGameMode::Classic;
    setup.seats = line.seats;
    crossrace::app::StartLocalMatch(engine, setup);
    crossrace::TempGameManager::instance->playersInfo[0].isBot = true;  // nobody at this device plays
    engine.StepFastForward();  // the board seats its players in its first frame
    auto* game = crossrace::OfflineGameplay::instance;
    auto& seats = game->orderedOfflinePlayerControllers;
    // The index here is the place in the turn order, not the seat number at set-up, so strengths
    // are given out after the frame that fills this list.
    for (std::size_t i = 0; i < seats.size(); ++i)
        seats[i]->botStrength = static_cast<int>(i) == position ? line.one : line.others;
    crossrace::OfflinePlayerController* one = seats[static_cast<std::size_t>(position)];
    crossrace::OfflinePlayerController* home = nullptr;
    // The limit is six hours of game time, 21,600 s on the engine's clock, so a match that never
    // finishes cannot hold up its worker.
    while (!game->gameover && engine.time() < 6 * 3600) {
        engine.StepFastForward();
        // Looked at after every frame and kept once set, because the match can go on after the
        // first seat is home. If two seats got there in the same frame, the earlier in the turn
        // order would count.
        if (!home)
            for (auto* seat : seats)
                if (!seat->canPlayTheGame && seat->PawnsHome() == static_cast<int>(seat->pawns.size())) home = seat;
    }
    // A match cut off by the time limit leaves `first` and `firstHome` as the caller set them.
    if (!game->gameover) return false;
    first = !game->_playersWonList.empty() && game->_playersWonList.front() == one;
    firstHome = home == one;
    return true;
}

// Runs in a forked child. Worker w takes matches w, w + workers, w + 2 * workers and so on: of 10
// matches among 3 workers, worker 1 plays 1, 4 and 7. The shares are disjoint and cover all
// matches, and seed and position depend on the match number alone, so the split does not decide
// which matches are played.
void Work(int worker, int workers, long matches, const std::vector<int>& lines, int fd) {
    engine::Log::SetStderr(false);
    engine::Log::CloseFile();
    engine::Preferences::OpenInMemory();
    crossrace::scenes::RegisterAllScenes();
    std::vector<Tally> tallies(kLineCount);
    for (int l : lines)
        for (long i = worker; i < matches; i += workers) {
            const Line& line = kLines[l];
            bool first = false, home = false;
            Tally& t = tallies[static_cast<std::size_t>(l)];
            // Match 5 of a four-seat line has seed 6 and position 5 % 4 = 1. The lines reuse the
            // same seeds, and positions come out even when the match count is a multiple of the
            // seats.
            if (!Play(line, static_cast<std::uint64_t>(i) + 1, static_cast<int>(i % line.seats), first, home)) {
                ++t.stuck;
                continue;
            }
            ++t.matches;
            t.first += first;
            t.firstHome += home;
        }
    // Sent once at the end, one text line per entry of kLines, with zeros for those not played.
    // The few hundred bytes fit in the pipe's buffer, so a worker need not wait for the parent to
    // reach it.
    std::string out;
    for (int l = 0; l < kLineCount; ++l) {
        auto& t = tallies[static_cast<std::size_t>(l)];
        out += std::to_string(l) + " " + std::to_string(t.matches) + " " + std::to_string(t.first) + " " +
               std::to_string(t.firstHome) + " " + std::to_string(t.stuck) + "\n";
    }
    if (write(fd, out.data(), out.size()) < 0) std::perror("strength_bench: write");
}

// Wilson score interval for a share, in per cent.
void Interval(long hits, long n, double& low, double& high) {
    // 1.96 is the two-sided 95 % point of the normal distribution.
    const double z = 1.96;
    if (n == 0) {
        low = high = 0;
        return;
    }
    // `z2` is already divided by n. For 40 hits in 100, z2 is 0.0384, the centre 0.404 and the
    // half width 0.094, which gives 30.9 to 49.8 per cent. The centre is pulled towards one half,
    // which keeps the interval within 0 to 100 even for no hits or all hits.
    double p = double(hits) / double(n), z2 = z * z / double(n);
    double centre = (p + z2 / 2) / (1 + z2);
    double half = z * std::sqrt(p * (1 - p) / double(n) + z2 / (4 * double(n))) / (1 + z2);
    low = 100 * (centre - half);
    high = 100 * (centre + half);
}

// Takes "name=value", as in "hit=2.5", and writes through a pointer into the process-wide weights.
// It must run before the workers are forked, since they inherit the weights by copy. Text without
// '=' changes nothing; an unknown name ends the program with status 2.
void SetWeight(const std::string& assignment) {
    auto eq = assignment.find('=');
    if (eq == std::string::npos) return;
    std::string key = assignment.substr(0, eq);
    double value = std::atof(assignment.c_str() + eq + 1);
    auto& w = crossrace::HardBot::Tuning();
    struct {
        const char* name;
        double* field;
    } fields[] = {{"enter", &w.enter},       {"extraRoll", &w.extraRoll}, {"sendBack", &w.sendBack},
                  {"sendBackBase", &w.sendBackBase}, {"hit", &w.hit},  {"hitBase", &w.hitBase},
                  {"mobility", &w.mobility}, {"nextKill", &w.nextKill}, {"homeStretch", &w.homeStretch}};
    for (auto& f : fields)
        if (key == f.name) {
            *f.field = value;
            return;
        }
    std::fprintf(stderr, "strength_bench: no weight '%s'\n", key.c_str());
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    long matches = 10000;
    // sysconf gives -1 when the count is unknown, which ends up as one worker.
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    int workers = static_cast<int>(cores > 1 ? cores : 1);
    std::vector<int> lines;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves `i` on, so the value is not read as an option itself. A missing value becomes an
        // empty string, which turns into 0 and is refused below for `--matches` and `--jobs`.
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a.rfind("--benchmark", 0) == 0) continue;  // bench/run's options for the other benchmarks
        if (a == "--matches")
            matches = std::atol(next().c_str());
        else if (a == "--jobs")
            workers = std::atoi(next().c_str());
        else if (a == "--line")
            lines.push_back(std::atoi(next().c_str()));
        else if (a == "--weight")
            SetWeight(next());
        else {
            std::fprintf(stderr,
                         "usage: strength_bench [--matches N] [--jobs J] [--line L]... [--weight name=value]...\n");
            return 2;
        }
    }
    if (matches < 1 || workers < 1) return 2;
    if (lines.empty())
        for (int l = 0; l < kLineCount; ++l) lines.push_back(l);

    auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<pid_t, int>> children;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        // The parent has created no engine by now, so each child builds its own match state from a
        // clean start.
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Work(w, workers, matches, lines, fds[1]);
            // _exit skips the exit handlers and the flush of stdio buffers copied from the parent,
            // which could otherwise be written twice.
            _exit(0);
        }
        // The parent must drop its copy of the write end, or the read loop below would never see
        // the end of the data.
        close(fds[1]);
        children.emplace_back(pid, fds[0]);
    }
    std::vector<Tally> total(kLineCount);
    bool failed = false;
    // Reads to the end of the pipe before waiting, so a child can always finish its write and
    // exit.
    for (auto [pid, fd] : children) {
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        // A failed worker marks the run as failed, but the lines it did send are still added.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
        int l;
        long m, f, h, s;
        const char* p = text.c_str();
        int used = 0;
        // %n stores the characters consumed and is not part of the returned 5. "0 2500 1010 1100
        // 0" with its newline gives 19, which moves `p` to the next line; at the end of the text
        // the scan returns EOF.
        while (std::sscanf(p, "%d %ld %ld %ld %ld\n%n", &l, &m, &f, &h, &s, &used) == 5) {
            total[static_cast<std::size_t>(l)].matches += m;
            total[static_cast<std::size_t>(l)].first += f;
            total[static_cast<std::size_t>(l)].firstHome += h;
            total[static_cast<std::size_t>(l)].stuck += s;
            p += used;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("strength table: %ld seeded Classic matches per line, the one seat's turn position rotated; %d processes\n",
                matches, workers);
    std::printf("%-31s %8s %20s %20s %8s\n", "line", "matches", "ranked first (95%)", "first home (95%)", "equal");
    bool goalsMet = true;
    for (int l : lines) {
        const Line& line = kLines[l];
        const Tally& t = total[static_cast<std::size_t>(l)];
        double fl, fh, hl, hh;
        Interval(t.first, t.matches, fl, fh);
        Interval(t.firstHome, t.matches, hl, hh);
        double share = t.matches ? 100.0 * double(t.first) / double(t.matches) : 0;
        double homeShare = t.matches ? 100.0 * double(t.firstHome) / double(t.matches) : 0;
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%5.1f%% [%4.1f-%4.1f]", share, fl, fh);
        std::snprintf(b, sizeof b, "%5.1f%% [%4.1f-%4.1f]", homeShare, hl, hh);
        std::printf("%-31s %8ld %20s %20s %7.1f%%", line.name, t.matches, a, b, 100.0 / line.seats);
        if (line.goal > 0) {
            // The measured share itself is compared with the goal, not the lower end of its
            // interval.
            bool met = share >= 100 * line.goal;
            goalsMet = goalsMet && met;
            std::printf("  goal >= %.0f%%: %s", 100 * line.goal, met ? "met" : "NOT met");
        }
        if (t.stuck) std::printf("  (%ld did not end)", t.stuck);
        std::printf("\n");
    }
    std::printf("took %.1f s (%.0f matches/s over all processes)\n", seconds,
                double(matches) * double(lines.size()) / seconds);
    if (!goalsMet) std::printf("the strength goals are not met\n");
    // Unmet goals are printed but leave the exit status alone; 1 here means that a worker failed.
    return failed ? 1 : 0;
}
