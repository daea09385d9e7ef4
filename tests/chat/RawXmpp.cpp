#include "chat/RawXmpp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace chat_testing {

namespace {

std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

}  // namespace

RawXmpp::RawXmpp(int port, std::string domain) : domain_(std::move(domain)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) closed_ = true;
}

RawXmpp::~RawXmpp() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawXmpp::Send(const std::string& xml) {
    std::size_t done = 0;
    while (done < xml.size()) {
        const auto n = ::send(fd_, xml.data() + done, xml.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawXmpp::ReadSome(double seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
    char buffer[65536];
    const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    in_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool RawXmpp::ReadUntil(const std::string& what, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (in_.find(what) == std::string::npos) {
        const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
        if (closed_ || left <= 0) return false;
        ReadSome(left);
    }
    return true;
}

bool RawXmpp::SignIn(const std::string& user, const std::string& token, double seconds) {
    const std::string open = "<?xml version='1.0'?><stream:stream to='" + domain_ +
                             "' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";
    if (closed_ || !Send(open) || !ReadUntil("</stream:features>", seconds)) return false;
    Send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" +
         Base64(std::string(1, '\0') + user + std::string(1, '\0') + token) + "</auth>");
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (in_.find("<success") == std::string::npos) {
        if (in_.find("<failure") != std::string::npos && in_.find("</failure>") != std::string::npos) return false;
        const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
        if (closed_ || left <= 0) return false;
        ReadSome(left);
    }
    in_.clear();
    if (!Send(open) || !ReadUntil("</stream:features>", seconds)) return false;
    Send(
        "<iq type='set' id='bind'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>raw</resource></bind></iq>");
    if (!ReadUntil("id='bind'", seconds) || !ReadUntil("</iq>", seconds)) return false;
    const bool bound = in_.find("type='result'") != std::string::npos;
    if (bound) in_.clear();
    return bound;
}

bool RawXmpp::Sync(double seconds) {
    const std::string id = "sync" + std::to_string(++syncs_);
    if (!Send("<iq type='get' id='" + id + "' to='" + domain_ + "'><ping xmlns='urn:xmpp:ping'/></iq>")) return false;
    return ReadUntil("id='" + id + "'", seconds);
}

}  // namespace chat_testing
