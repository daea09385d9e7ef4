#include "ExtAuth.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Tickets.h"

namespace crossrace::chatauth {

namespace {

constexpr std::size_t kMaxToken = 512;

// The first n fields split at ':', the last taking the rest (a password may
// hold colons).
std::vector<std::string_view> Fields(std::string_view text, std::size_t n) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < n) {
        const auto colon = text.find(':');
        if (colon == std::string_view::npos) break;
        out.push_back(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    out.push_back(text);
    return out;
}

bool ReadAll(int fd, unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const auto n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const auto n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ExtAuth::ExtAuth(KeySource key, TokenCheck checkToken, Clock now, bool tokens)
    : keySource_(std::move(key)), checkToken_(std::move(checkToken)), now_(std::move(now)), tokens_(tokens) {}

bool ExtAuth::ValidPlayerId(std::string_view id) {
    if (id.size() < 8 || id.size() > 32) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

Verdict ExtAuth::Check(std::string_view user, std::string_view password) {
    if (!ValidPlayerId(user) || password.empty() || password.size() > 1024) return Verdict::Refused;
    if (password.substr(0, 3) == "v1.") {
        // Fetched once: a key that answered is kept for good.
        if (!key_) key_ = keySource_();
        if (!key_) return Verdict::Unavailable;
        const auto who = web::CheckTicket(*key_, password, now_());
        return who && who->playerId == user ? Verdict::Accepted : Verdict::Refused;
    }
    if (!tokens_ || password.size() > kMaxToken) return Verdict::Refused;
    for (unsigned char c : password)
        if (c <= ' ' || c >= 0x7f) return Verdict::Refused;  // it travels in a header
    bool unavailable = false;
    const auto owner = checkToken_(std::string(password), unavailable);
    if (!owner) return unavailable ? Verdict::Unavailable : Verdict::Refused;
    return *owner == user ? Verdict::Accepted : Verdict::Refused;
}

bool ExtAuth::Answer(std::string_view request) {
    const auto command = request.substr(0, request.find(':'));
    if (command == "auth") {
        const auto f = Fields(request, 4);
        return f.size() == 4 && Check(f[1], f[3]) == Verdict::Accepted;
    }
    if (command == "isuser") {
        const auto f = Fields(request, 3);
        return f.size() == 3 && ValidPlayerId(f[1]);
    }
    // Accounts are crossrace-web's: no registration, password change or removal here.
    return false;
}

bool Serve(int in, int out, ExtAuth& auth) {
    std::string request;
    for (;;) {
        unsigned char head[2];
        if (!ReadAll(in, head, 2)) return true;
        const std::size_t size = (std::size_t{head[0]} << 8) | head[1];
        request.resize(size);
        if (size > 0 && !ReadAll(in, reinterpret_cast<unsigned char*>(request.data()), size)) return false;
        const bool yes = auth.Answer(request);
        const unsigned char answer[4] = {0, 2, 0, static_cast<unsigned char>(yes ? 1 : 0)};
        if (!WriteAll(out, answer, sizeof answer)) return false;
    }
}

}  // namespace crossrace::chatauth
