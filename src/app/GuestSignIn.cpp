#include "app/GuestSignIn.h"

#include <curl/curl.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

namespace crossrace::app {

namespace {
// A reply bigger than this is not the web service's.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
constexpr long kTimeoutSeconds = 10;

// libcurl may call this several times for one reply, so the limit is checked against the running
// total. Returning fewer bytes than offered makes curl_easy_perform fail with a write error.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* reply = static_cast<std::string*>(user);
    std::size_t n = size * count;
    if (reply->size() + n > kMaxReplyBytes) return 0;  // ends the transfer
    reply->append(data, n);
    return n;
}

// Keeps a name such as a&b from being read as two form fields: it goes out as a%26b.
std::string Escaped(CURL* curl, const std::string& text) {
    char* e = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}
}  // namespace

std::string WebServiceUrl() {
    const char* env = std::getenv("CROSSRACE_WEB_URL");
    std::string url = env && *env ? env : "http://127.0.0.1:7650";
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::optional<SignedIn> SignInAsGuest(const std::string& webUrl, const std::optional<std::string>& name,
                                      std::string& error) {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == 0;
    CURL* curl = ready ? curl_easy_init() : nullptr;
    if (!curl) {
        error = "the HTTP library could not start";
        return std::nullopt;
    }
    std::string url = webUrl + "/api/accounts/guest";
    std::string body = name ? "name=" + Escaped(curl, *name) : "";
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (const char* ca = std::getenv("CROSSRACE_CA_FILE"); ca && *ca) curl_easy_setopt(curl, CURLOPT_CAINFO, ca);
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        error = "the web service at " + webUrl + " did not answer: " + curl_easy_strerror(result);
        return std::nullopt;
    }
    auto json = nlohmann::json::parse(reply, nullptr, false);
    if (status != 200) {
        std::string why = json.is_object() && json.contains("error") && json["error"].is_string()
                              ? json["error"].get<std::string>()
                              : "status " + std::to_string(status);
        error = "the web service refused the sign-in: " + why;
        return std::nullopt;
    }
    const auto* data = json.is_object() && json.contains("data") ? &json["data"] : nullptr;
    auto text = [&](const char* key) -> std::string {
        if (!data || !data->is_object() || !data->contains(key) || !(*data)[key].is_string()) return {};
        return (*data)[key].get<std::string>();
    };
    SignedIn who{text("player_id"), text("token"), text("name")};
    if (who.playerId.empty() || who.token.empty()) {
        error = "the web service's answer to the sign-in names no player or token";
        return std::nullopt;
    }
    return who;
}

}  // namespace crossrace::app
