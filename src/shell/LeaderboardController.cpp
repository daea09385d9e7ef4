#include "shell/LeaderboardController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Object.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Text.h"
#include "shell/AccountList.h"
#include "shell/WebAccount.h"
#include "webapi/WebApi.h"

namespace crossrace {

namespace http = engine::http;
using nlohmann::json;

namespace {
std::string Coins(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " coin" : " coins");
}
}  // namespace

LeaderboardController::Board LeaderboardController::Parse(const json& reply) {
    Board b;
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) return b;
    const json& data = reply["data"];
    if (data.contains("top") && data["top"].is_array())
        for (const json& r : data["top"]) {
            if (!r.is_object()) continue;
            try {
                b.top.push_back(
                    {r.at("place").get<std::int64_t>(), r.value("name", ""), r.at("won").get<std::int64_t>()});
            } catch (const json::exception&) {
            }
        }
    if (data.contains("own") && data["own"].is_object()) {
        const json& own = data["own"];
        if (own.contains("place") && own["place"].is_number_integer()) b.ownPlace = own["place"].get<std::int64_t>();
        if (own.contains("won") && own["won"].is_number_integer()) b.ownWon = own["won"].get<std::int64_t>();
    }
    return b;
}

std::string LeaderboardController::RowText(const Row& row) {
    return std::to_string(row.place) + ".  " + row.name + "  -  " + Coins(row.won);
}

std::string LeaderboardController::OwnText(const Board& b) {
    if (b.ownPlace <= 0) return "You have won nothing this week yet.";
    return "You: place " + std::to_string(b.ownPlace) + " with " + Coins(b.ownWon);
}

void LeaderboardController::Open() {
    board_ = {};
    page_ = 0;
    Show();
    if (ownText) ownText->text = "";
    if (BeginAccountList(statusText, SignedOutText)) StartCoroutine(I_Load());
}

engine::Routine LeaderboardController::I_Load() {
    http::Request request = http::Client::Instance().Get(WebApi::Url("/api/leaderboard"), WebApi::AuthHeaders());
    const http::Response& reply = co_await request;
    if (!AccountListAnswered(reply, statusText)) co_return;
    auto body = reply.Json();
    board_ = body ? Parse(*body) : Board{};
    if (statusText) statusText->text = board_.top.empty() ? "Nobody has won a prize this week yet." : "";
    if (ownText) ownText->text = OwnText(board_);
    Show();
}

void LeaderboardController::Show() {
    int pages = std::max<int>(1, (static_cast<int>(board_.top.size()) + kRows - 1) / kRows);
    page_ = std::clamp(page_, 0, pages - 1);
    for (int i = 0; i < kRows && i < static_cast<int>(rows.size()); ++i) {
        std::size_t at = static_cast<std::size_t>(page_ * kRows + i);
        if (rows[i]) rows[i]->text = at < board_.top.size() ? RowText(board_.top[at]) : "";
    }
    for (auto* b : pageButtons)
        if (b) b->SetActive(pages > 1);
    if (pageText)
        pageText->text = board_.top.size() > kRows ? std::to_string(page_ + 1) + " / " + std::to_string(pages) : "";
}

void LeaderboardController::OnClick_Page(int step) {
    page_ += step;
    Show();
}

}  // namespace crossrace
