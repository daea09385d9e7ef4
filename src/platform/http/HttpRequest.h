#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Routine.h"
#include "platform/ui/Sprite.h"

namespace engine::http {

// Form fields or headers, in the order they are sent.
using Fields = std::vector<std::pair<std::string, std::string>>;

// What a finished transfer brought back.
struct Response {
    // Completed without a network error and with a status below 400 (and,
    // for a texture request, a picture that could be decoded).
    bool ok = false;
    long status = 0;    // the HTTP status; 0 when no reply came
    std::string error;  // why it failed, as the client tells it; empty on success
    std::string body;
    std::shared_ptr<Texture> texture;  // texture requests only

    // The body read as JSON; nullopt when it is not JSON.
    std::optional<nlohmann::json> Json() const;
};

struct Transfer;

// One transfer, from the moment it is sent. A routine waits for it with
//   const http::Response& reply = co_await request;
// and resumes on the main thread in the frame after the engine's pump saw it
// finish. Dropping an unfinished request cancels its transfer, so a routine
// that is stopped (its object gone) leaves nothing running behind it.
class Request {
public:
    Request() = default;
    explicit Request(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
    Request(Request&&) noexcept = default;
    Request& operator=(Request&& other) noexcept;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request();

    bool valid() const { return transfer_ != nullptr; }
    bool done() const;
    // Valid once done.
    const Response& response() const;

    struct Awaiter {
        std::shared_ptr<Transfer> transfer;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<Routine::promise_type> h);
        const Response& await_resume() const noexcept;
    };
    Awaiter operator co_await() const { return Awaiter{transfer_}; }

private:
    void Cancel();
    std::shared_ptr<Transfer> transfer_;
};

}  // namespace engine::http
