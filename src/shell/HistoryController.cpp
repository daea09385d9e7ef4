#include "shell/HistoryController.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "match/RelayMatchRecord.h"
#include "platform/core/Object.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Text.h"
#include "shell/AccountList.h"
#include "shell/WebAccount.h"
#include "state/GameManager.h"
#include "webapi/WebApi.h"

namespace crossrace {

namespace http = engine::http;
using nlohmann::json;

namespace {

std::string Ordinal(int place) {
    static const char* kNames[] = {"1st", "2nd", "3rd", "4th"};
    return place >= 1 && place <= 4 ? kNames[place - 1] : std::to_string(place) + "th";
}

// The player's own time of day, as the statistics' first match shows it.
std::string LocalDate(std::int64_t at) {
    std::time_t t = static_cast<std::time_t>(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

std::string ModeName(const std::string& mode) {
    // Terminate is "Quick" to the player, as on the menu.
    return mode == "Terminate" ? "Quick" : mode.empty() ? "Match" : mode;
}

// The record as match record lines, for the replay to read.
std::string RecordText(const MatchRecord& r) {
    std::string text = MatchRecord::HeaderLine(r) + "\n";
    double last = 0;
    for (const auto& a : r.actions) {
        text += MatchRecord::ActionLine(a) + "\n";
        last = a.t;
    }
    if (r.ranking) text += MatchRecord::RankingLine(last + 1, *r.ranking, r.diceSeed) + "\n";
    return text;
}

}  // namespace

std::vector<HistoryController::Entry> HistoryController::Parse(const json& reply) {
    std::vector<Entry> list;
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) return list;
    const json& matches = reply["data"].value("matches", json::array());
    if (!matches.is_array()) return list;
    for (const json& m : matches) {
        if (!m.is_object()) continue;
        Entry e;
        try {
            e.match = m.at("match").get<std::string>();
            e.date = m.contains("at") && m["at"].is_number_integer() ? LocalDate(m["at"].get<std::int64_t>())
                                                                     : m.value("date", "");
            e.mode = m.value("mode", "");
            e.outcome = m.value("text", "");
            e.seats = m.value("seats", 0);
            e.place = m.value("place", 0);
            e.points = m.value("points", 0);
            e.stake = m.value("stake", std::int64_t{0});
            e.record = m.value("record", false);
        } catch (const json::exception&) {
            continue;
        }
        list.push_back(std::move(e));
    }
    return list;
}

std::string HistoryController::Summary(const Entry& e) {
    std::string text = e.date + "  " + ModeName(e.mode);
    if (e.seats > 0) text += ", " + std::to_string(e.seats) + " seats";
    text += e.stake > 0 ? ", stake " + std::to_string(e.stake) : ", free";
    return text;
}

std::string HistoryController::Details(const Entry& e) {
    std::string text = e.place > 0 ? Ordinal(e.place) + ", " + std::to_string(e.points) + " points" : "Not ranked";
    if (!e.outcome.empty()) text += "  -  " + e.outcome;
    return text;
}

void HistoryController::Open() {
    entries_.clear();
    page_ = 0;
    Show();
    if (BeginAccountList(statusText, SignedOutText)) StartCoroutine(I_Load());
}

engine::Routine HistoryController::I_Load() {
    http::Request request = http::Client::Instance().Get(WebApi::Url("/api/history"), WebApi::AuthHeaders());
    const http::Response& reply = co_await request;
    if (!AccountListAnswered(reply, statusText)) co_return;
    auto body = reply.Json();
    entries_ = body ? Parse(*body) : std::vector<Entry>{};
    if (statusText) statusText->text = entries_.empty() ? EmptyText : "";
    Show();
}

void HistoryController::Show() {
    int pages = std::max<int>(1, (static_cast<int>(entries_.size()) + kRows - 1) / kRows);
    page_ = std::clamp(page_, 0, pages - 1);
    for (int row = 0; row < kRows; ++row) {
        std::size_t i = static_cast<std::size_t>(page_ * kRows + row);
        bool shown = i < entries_.size();
        if (row < static_cast<int>(summaries.size()) && summaries[row])
            summaries[row]->text = shown ? Summary(entries_[i]) : "";
        if (row < static_cast<int>(details.size()) && details[row])
            details[row]->text = shown ? Details(entries_[i]) : "";
        if (row < static_cast<int>(replayButtons.size()) && replayButtons[row])
            replayButtons[row]->SetActive(shown && entries_[i].record);
        if (row < static_cast<int>(rowPanels.size()) && rowPanels[row]) rowPanels[row]->SetActive(shown);
    }
    for (auto* b : pageButtons)
        if (b) b->SetActive(pages > 1);
    if (pageText)
        pageText->text = entries_.size() > kRows ? std::to_string(page_ + 1) + " / " + std::to_string(pages) : "";
}

void HistoryController::OnClick_Page(int step) {
    page_ += step;
    Show();
}

void HistoryController::OnClick_Replay(int row) {
    std::size_t i = static_cast<std::size_t>(page_ * kRows + row);
    if (busy_ || i >= entries_.size()) return;
    busy_ = true;
    StartCoroutine(I_Replay(entries_[i]));
}

engine::Routine HistoryController::I_Replay(Entry entry) {
    if (statusText) statusText->text = "Fetching the match\u2026";
    http::Request request = http::Client::Instance().Get(
        WebApi::Url(std::string(WebApi::kMatchesPath) + entry.match + "/record"), WebApi::AuthHeaders());
    const http::Response& reply = co_await request;
    busy_ = false;
    if (!reply.ok) {
        if (statusText) statusText->text = WebApi::ErrorText(reply);
        WebApi::CheckToken(reply);
        co_return;
    }
    std::string error;
    auto record = FromRelayRecord(reply.body, GameManager::Instance().MyPlayFabId, error);
    if (!record) {
        if (statusText) statusText->text = "The record of this match does not read: " + error;
        co_return;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder of its own (mode 0700, a name nobody could guess), never a fixed name in a shared one.
    std::string folder = (fs::temp_directory_path(ec) / "crossrace-replay-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        if (statusText) statusText->text = "The replay could not be written";
        co_return;
    }
    fs::path file = fs::path(folder) / ("match-" + entry.match.substr(0, 16) + ".jsonl");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << RecordText(*record);
        if (!out) {
            if (statusText) statusText->text = "The replay could not be written to " + file.string();
            co_return;
        }
    }
    ::chmod(file.c_str(), 0600);
    bool playing = playRecord && playRecord(file.string());
    if (statusText)
        statusText->text = playing ? "The replay opens in a window of its own." : "Replays play in the window only.";
}

}  // namespace crossrace
