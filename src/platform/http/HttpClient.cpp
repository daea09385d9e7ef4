#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "platform/core/Engine.h"

namespace engine::http {

// One transfer and everything curl reads from while it runs.
struct Transfer {
    // Null once the handle has been cleaned up, by Finish, by Cancel or by a failed Start.
    // Client::Cancel relies on that to do nothing the second time.
    CURL* easy = nullptr;
    // curl keeps this pointer instead of copying the list, so it must stay allocated while the
    // transfer runs.
    curl_slist* headers = nullptr;
    std::string url;
    std::string sent;  // the request body; curl reads it in place
    bool post = false;
    bool texture = false;
    bool badHeader = false;
    // Copied from the client in Start, so a later SetMaxReplyBytes doesn't touch transfers already
    // under way.
    std::size_t maxReply = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
    bool done = false;
    Response response;
};

namespace {

// curl calls this for each piece of the body. The limit is checked before appending, so the body
// never grows past maxReply; a reply of exactly that size still passes. Returning a count other
// than n makes curl abort.
std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->response.body.size() + n > t->maxReply) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
}

// Percent-encodes all but letters, digits and - . _ ~, so a space becomes %20. For an empty text
// the length is 0, which tells curl to use strlen; that gives an empty result again, as data()
// ends in a null.
std::string Encode(CURL* easy, const std::string& text) {
    char* escaped = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

// A line break in a header would start a header of its own: such a header
// fails the request instead.
void AddHeaders(Transfer& t, const Fields& headers) {
    for (auto& [name, value] : headers) {
        if ((name + value).find_first_of("\r\n") != std::string::npos) {
            t.badHeader = true;
            continue;
        }
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    }
}

// Nesting deeper than this is refused before parsing: the parser recurses.
constexpr int kMaxJsonDepth = 64;

// Counts open brackets outside strings: 64 nested arrays pass, the 65th opening bracket is
// refused. It doesn't check that brackets match; that is left to the parser.
bool NestsTooDeep(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" doesn't end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> Response::Json() const {
    if (NestsTooDeep(body)) return std::nullopt;
    // With exceptions off, a syntax error yields a discarded value instead of a throw.
    auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// Request.

Request& Request::operator=(Request&& other) noexcept {
    // Without the self check, Cancel would drop the very transfer being assigned. The request held
    // before is cancelled if it is still running.
    if (this != &other) {
        Cancel();
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

Request::~Request() { Cancel(); }

void Request::Cancel() {
    // A finished transfer has already left active_ and given up its curl handle, so only the
    // reference is dropped.
    if (transfer_ && !transfer_->done) Client::Instance().Cancel(*transfer_);
    transfer_.reset();
}

// False for an empty request too, so a loop waiting on done() needs valid() checked first.
bool Request::done() const { return transfer_ && transfer_->done; }

const Response& Request::response() const {
    assert(transfer_);
    return transfer_->response;
}

// An empty request counts as ready: the routine goes on without suspending and gets the "no
// request" response.
bool Request::Awaiter::await_ready() const noexcept { return !transfer || transfer->done; }

void Request::Awaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    RoutineState* state = h.promise().root;
    state->leaf = h;
    // The pump marks the transfer done; the scheduler's routine step resumes
    // the routine once it sees that.
    Engine::Current().scheduler().ResumeWhen(state, [t = transfer] { return t->done; });
}

// The reference points into the Transfer. After completion active_ no longer holds it, so the
// Request must outlive the use of the reply.
const Response& Request::Awaiter::await_resume() const noexcept {
    static const Response kNone{false, 0, "no request", {}, nullptr};
    return transfer ? transfer->response : kNone;
}

// Client.

Client& Client::Instance() {
    // Never destroyed: requests in routines may outlive static destruction order.
    static Client* client = new Client();
    return *client;
}

// If curl can't be set up, multi_ is null and adding a transfer fails, so the trouble shows up as
// the error of each request.
Client::Client() : decoder_(std::make_unique<HeadlessPictureDecoder>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
}

Client::~Client() {
    auto active = std::move(active_);  // Cancel erases from active_
    active_.clear();
    for (auto& [easy, t] : active) Cancel(*t);
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void Client::SetDecoder(std::unique_ptr<PictureDecoder> decoder) {
    // A null decoder is ignored, which keeps decoder_ set for Finish and decoder().
    if (decoder) decoder_ = std::move(decoder);
}

Request Client::PostForm(const std::string& url, const Fields& form, const Fields& headers) {
    auto t = std::make_shared<Transfer>();
    t->easy = curl_easy_init();
    std::string body;
    for (auto& [name, value] : form) {
        // Every pair adds at least '=', so an empty body means the first field. The fields
        // {"name", "a b"} and {"n", "1"} give name=a%20b&n=1.
        if (!body.empty()) body += '&';
        body += Encode(t->easy, name) + '=' + Encode(t->easy, value);
    }
    t->url = url;
    t->sent = std::move(body);
    AddHeaders(*t, headers);
    AddHeaders(*t, {{"Content-Type", "application/x-www-form-urlencoded"}});
    t->post = true;
    return Start(std::move(t));
}

Request Client::PostBody(const std::string& url, std::string body, const std::string& contentType,
                         const Fields& headers) {
    auto t = std::make_shared<Transfer>();
    t->easy = curl_easy_init();
    t->url = url;
    t->sent = std::move(body);
    AddHeaders(*t, headers);
    // Going through AddHeaders means a line break in contentType fails the request as well.
    AddHeaders(*t, {{"Content-Type", contentType}});
    t->post = true;
    return Start(std::move(t));
}

Request Client::Get(const std::string& url, const Fields& headers) {
    auto t = std::make_shared<Transfer>();
    t->easy = curl_easy_init();
    t->url = url;
    AddHeaders(*t, headers);
    return Start(std::move(t));
}

Request Client::GetTexture(const std::string& url) {
    auto t = std::make_shared<Transfer>();
    t->easy = curl_easy_init();
    t->url = url;
    t->texture = true;
    return Start(std::move(t));
}

Request Client::Start(std::shared_ptr<Transfer> t) {
    CURL* e = t->easy;
    t->maxReply = maxReplyBytes_;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A set-up with a certificate of its own (scripts/cluster) names the one to trust.
    if (const char* ca = std::getenv("CROSSRACE_CA_FILE"); ca && *ca) curl_easy_setopt(e, CURLOPT_CAINFO, ca);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A proxy set for the desktop has no business with loopback services.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    long ms = std::max(1L, static_cast<long>(timeout_ * 1000));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (t->post) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->sent.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->sent.size()));
    }

    CURLMcode added = t->badHeader ? CURLM_OK : curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
    if (t->badHeader || added != CURLM_OK) {
        t->response.error = t->badHeader ? "a header holds a line break" : curl_multi_strerror(added);
        t->done = true;
        curl_slist_free_all(t->headers);
        curl_easy_cleanup(e);
        t->headers = nullptr;
        t->easy = nullptr;
        return Request(std::move(t));
    }
    active_[e] = t;
    if (Engine* engine = Engine::CurrentOrNull()) {
        engine->SetPump("http", [engine] { return Instance().Pump(engine->clock().IsVirtual()); });
    }
    return Request(std::move(t));
}

void Client::Cancel(Transfer& t) {
    if (!t.easy) return;
    // The handle leaves the multi handle before it is cleaned up, the order curl asks for.
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headers);
    void* key = t.easy;
    t.easy = nullptr;
    t.headers = nullptr;
    t.response.error = "cancelled";
    t.done = true;
    active_.erase(key);  // may free t: last
}

void Client::Finish(void* easy, int code) {
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    // Keeps the Transfer alive past the erase, for the rest of this function.
    std::shared_ptr<Transfer> t = it->second;
    active_.erase(it);
    auto result = static_cast<CURLcode>(code);
    Response& r = t->response;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
    // Tested before the curl result: OnData's refusal also shows up as a write error, which would
    // say less. The checks run from the most specific cause to success.
    if (t->tooLarge) {
        r.error = "reply larger than " + std::to_string(t->maxReply) + " bytes";
    } else if (result != CURLE_OK) {
        // curl may leave the error buffer empty; the general text for the code is used then.
        r.error = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
    } else if (r.status >= 400) {
        r.error = "HTTP status " + std::to_string(r.status);
    } else if (t->texture) {
        std::string why;
        r.texture = decoder_->Decode(r.body, why);
        if (r.texture) r.ok = true;
        else r.error = "not a picture: " + why;
    } else {
        // A redirect also ends here: it isn't followed, and a status such as 302 is below 400.
        r.ok = true;
    }
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
    t->easy = nullptr;
    t->headers = nullptr;
    t->done = true;
}

// Does one round of work: it lets curl move data, then finishes what has completed. It returns
// false at once when nothing is in flight, without waiting even if mayWait is set.
bool Client::Pump(bool mayWait) {
    if (active_.empty()) return false;
    auto* multi = static_cast<CURLM*>(multi_);
    // Returns early on network activity, after at most 5 ms.
    if (mayWait) curl_multi_poll(multi, nullptr, 0, 5, nullptr);
    int running = 0;
    curl_multi_perform(multi, &running);
    bool finished = false;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // The result is passed by value because Finish removes the handle, after which curl no
        // longer guarantees that msg is readable.
        Finish(msg->easy_handle, msg->data.result);
        finished = true;
    }
    return finished;
}

}  // namespace engine::http
