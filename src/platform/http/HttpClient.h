#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/http/HttpRequest.h"
#include "platform/http/PictureDecoder.h"

namespace engine {
class Engine;
}

namespace engine::http {

// The game's HTTP client, on libcurl's multi interface: transfers run in the
// background while frames go on, several at once, each with a time-out. The
// engine's pump step collects finished ones once per frame ("http"), and the
// routines waiting for them resume on the main thread.
//
// Only http and https addresses are fetched, redirects are not followed and
// a reply larger than maxReplyBytes fails: addresses come from replies of
// the web service, and what comes back is outside input.
class Client {
public:
    static constexpr double kDefaultTimeout = 10.0;
    static constexpr std::size_t kDefaultMaxReplyBytes = 4u << 20;

    // The process-wide client, made on first use.
    static Client& Instance();

    // application/x-www-form-urlencoded, fields in the order given.
    Request PostForm(const std::string& url, const Fields& form, const Fields& headers = {});
    // A body of raw bytes with its content type.
    Request PostBody(const std::string& url, std::string body, const std::string& contentType,
                     const Fields& headers = {});
    Request Get(const std::string& url, const Fields& headers = {});
    // A GET whose reply is decoded into Response::texture.
    Request GetTexture(const std::string& url);

    // Seconds a transfer may take from start to end, the connection included.
    double timeout() const { return timeout_; }
    void SetTimeout(double seconds) { timeout_ = seconds; }
    std::size_t maxReplyBytes() const { return maxReplyBytes_; }
    void SetMaxReplyBytes(std::size_t bytes) { maxReplyBytes_ = bytes; }
    // Decodes texture replies; the headless decoder until the app sets another.
    void SetDecoder(std::unique_ptr<PictureDecoder> decoder);
    PictureDecoder& decoder() { return *decoder_; }

    // Finishes the transfers that are done; true when it finished some. With
    // `mayWait` it first waits a few milliseconds for network activity, so a
    // loop on the virtual clock does not spin while a reply is on its way.
    bool Pump(bool mayWait = false);
    std::size_t InFlight() const { return active_.size(); }

    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

private:
    friend class Request;
    Client();
    Request Start(std::shared_ptr<Transfer> transfer);
    void Cancel(Transfer& transfer);
    void Finish(void* easy, int result);
    void AttachPump();

    void* multi_ = nullptr;
    double timeout_ = kDefaultTimeout;
    std::size_t maxReplyBytes_ = kDefaultMaxReplyBytes;
    std::unique_ptr<PictureDecoder> decoder_;
    std::map<void*, std::shared_ptr<Transfer>> active_;  // by curl easy handle
};

}  // namespace engine::http
