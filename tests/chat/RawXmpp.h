#pragma once

#include <string>

namespace chat_testing {

// A bare XMPP client for tests that must send what our own client never
// would: a socket, PLAIN sign-in, a resource, then raw stanzas out and the
// server's text in. Everything is blocking with a time limit.
class RawXmpp {
public:
    RawXmpp(int port, std::string domain = "crossrace");
    ~RawXmpp();
    RawXmpp(const RawXmpp&) = delete;
    RawXmpp& operator=(const RawXmpp&) = delete;

    // Signs in and binds a resource; false (with the server's text in
    // received()) when refused.
    bool SignIn(const std::string& user, const std::string& token, double seconds = 10);
    bool Send(const std::string& xml);
    // Reads until the text holds `what` or the server closes; false if the
    // seconds pass or the stream ends first.
    bool ReadUntil(const std::string& what, double seconds = 10);
    // Sends a ping and reads until its answer: everything sent before it has
    // been handled.
    bool Sync(double seconds = 10);
    bool closed() const { return closed_; }

    const std::string& received() const { return in_; }
    void ClearReceived() { in_.clear(); }

private:
    bool ReadSome(double seconds);

    int fd_ = -1;
    std::string domain_;
    std::string in_;
    bool closed_ = false;
    int syncs_ = 0;
};

}  // namespace chat_testing
