#include "match/RelayMatchRecord.h"

#include <variant>

#include "platform/room/RoomTypes.h"
#include "platform/room/wire/RelayRecord.h"

namespace crossrace {

namespace wire = engine::room::wire;
using Kind = MatchRecord::Action::Kind;

namespace {

constexpr std::uint8_t kSetTurn = 22, kPawn = 23, kDice = 24, kTimeout = 25;

int IntOf(const std::optional<engine::room::Table>& content, const char* key) {
    if (!content) return -1;
    return engine::room::GetInt(*content, key).value_or(-1);
}

}  // namespace

bool IsRelayRecord(std::string_view bytes) {
    return bytes.starts_with(wire::kRecordMagic);
}

std::optional<MatchRecord> FromRelayRecord(std::string_view bytes, const std::string& viewer, std::string& error) {
    auto entries = wire::ReadRecord(bytes, error);
    if (!entries) return std::nullopt;
    const wire::MatchSeats* seats =
        entries->empty() ? nullptr : std::get_if<wire::MatchSeats>(&entries->front().message);
    if (!seats || seats->seats.size() < 2) {
        error = "it does not start with the match's seats";
        return std::nullopt;
    }
    MatchRecord r;
    r.mode = seats->mode;
    r.seats = static_cast<int>(seats->seats.size());
    r.seed = 1;
    r.turnSeconds = static_cast<int>(seats->turnSeconds);
    r.commitment = seats->commitment;
    for (std::size_t i = 0; i < seats->seats.size(); ++i) {
        const wire::MatchSeat& s = seats->seats[i];
        r.players.emplace_back(static_cast<std::int32_t>(i), s.bot, s.nickName, s.userId);
        if (!s.bot && (r.me.empty() || s.userId == viewer)) {
            r.me = s.userId;
            r.myName = s.nickName;
        }
    }
    const double start = entries->front().at;
    for (std::size_t i = 1; i < entries->size(); ++i) {
        const wire::RecordEntry& e = (*entries)[i];
        if (auto* ended = std::get_if<wire::MatchEnded>(&e.message)) {
            std::vector<MatchRecord::Placed> ranking;
            for (int seat : ended->ranking) {
                if (seat < 0 || seat >= r.seats) {
                    error = "its ranking names a seat that is not there";
                    return std::nullopt;
                }
                const auto& p = r.players[static_cast<std::size_t>(seat)];
                int points = static_cast<std::size_t>(seat) < ended->points.size() ? ended->points[seat] : 0;
                ranking.push_back({p.userId, p.playerName, points});
            }
            r.ranking = std::move(ranking);
            r.diceSeed = ended->seed;
            break;
        }
        auto* event = std::get_if<wire::Event>(&e.message);
        if (!event) continue;  // the start time and the like: the board keeps its own
        MatchRecord::Action a;
        a.t = e.at - start;
        a.line = static_cast<int>(i) + 1;
        switch (event->code) {
            case kSetTurn:
                a.kind = Kind::Turn;
                a.turn = event->content ? engine::room::GetText(*event->content, "turn").value_or("") : "";
                break;
            case kDice:
                a.kind = Kind::Dice;
                a.seat = IntOf(event->content, "PlayerIndex");
                a.value = IntOf(event->content, "DiceValue");
                break;
            case kPawn:
                a.kind = Kind::Pawn;
                a.seat = IntOf(event->content, "PlayerIndex");
                a.pawn = IntOf(event->content, "ClickedPawn");
                a.value = IntOf(event->content, "MoveValue");
                break;
            case kTimeout:
                a.kind = Kind::Timeout;
                a.seat = IntOf(event->content, "PlayerTurn");
                break;
            case wire::kDepartureEvent:
                a.kind = Kind::Left;
                a.seat = IntOf(event->content, "PlayerIndex");
                break;
            default:
                continue;
        }
        a.text = MatchRecord::ActionLine(a);
        r.actions.push_back(std::move(a));
    }
    return r;
}

}  // namespace crossrace
