#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Form.h"
#include "Storage.h"

namespace crossrace::web {

struct ServiceSettings {
    std::int64_t startingBalance = 1000;
    std::string publicUrl;  ///< start of the picture addresses, no trailing '/'
};

// Limits on what a client may send.
constexpr std::size_t kMaxFormBytes = 64 * 1024;      ///< every form post
constexpr std::size_t kMaxPictureBytes = 256 * 1024;  ///< a profile picture upload
constexpr std::size_t kMaxRequestIdBytes = 64;
constexpr std::size_t kMaxUseOfBytes = 64;
constexpr std::size_t kMaxNotesBytes = 256;
constexpr std::int64_t kMaxStake = 1'000'000'000'000;  ///< keeps sums far from overflow

// The HTTP face of the service: every path, its checks and its JSON replies.
class WebService {
public:
    WebService(Storage& storage, ServiceSettings settings);

    // Routes, limits and the JSON error replies on a server not yet listening.
    void Install(httplib::Server& server);
    // For a port that is known only once bound; set before the server listens.
    void SetPublicUrl(std::string url) { settings_.publicUrl = std::move(url); }

private:
    // The one place where a bearer token becomes a player; a missing or
    // unknown token has been answered with 401 (a storage failure with 503)
    // when it returns nullopt.
    std::optional<Identity> Authenticate(const httplib::Request& req, httplib::Response& res);

    void Guest(const httplib::Request& req, httplib::Response& res, const Form& form);
    void Register(const httplib::Request& req, httplib::Response& res, const Form& form);
    void Login(const httplib::Request& req, httplib::Response& res, const Form& form);
    void Balance(const httplib::Request& req, httplib::Response& res, const Identity& who);
    void Check(const httplib::Request& req, httplib::Response& res);
    void Registration(const httplib::Request& req, httplib::Response& res, const Form& form, const Identity& who);
    void ProfileAddress(const httplib::Request& req, httplib::Response& res, const Form& form, const Identity& who);
    void UploadPicture(httplib::Response& res, const std::string& body, const Identity& who);
    void ServePicture(const httplib::Request& req, httplib::Response& res);

    // Makes a new player with a fresh id and first token and answers with them.
    void Create(httplib::Response& res, const std::string& name, std::optional<std::string> nameKey,
                std::optional<std::string> passwordHash);
    std::string PictureAddress(const std::string& playerId);

    Storage& storage_;
    ServiceSettings settings_;
    std::string defaultPicture_;
    std::string banners_[2];
};

}  // namespace crossrace::web
