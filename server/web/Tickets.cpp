#include "Tickets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace crossrace::web {

namespace {

constexpr std::string_view kPrefix = "v1.";
constexpr std::size_t kMaxTicketBytes = 1024;  ///< ours are near 200; a longer one is not ours

std::string Encode(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

std::optional<std::string> Decode(std::string_view text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

bool ReadAll(int fd, std::string& out, std::size_t limit) {
    char buf[256];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > limit) return false;
    }
}

}  // namespace

std::optional<TicketSigner> TicketSigner::Load(const std::string& path, std::string& error) {
    TicketSigner signer;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        bool read = ReadAll(fd, signer.secret_, crypto_sign_SECRETKEYBYTES);
        ::close(fd);
        if (!read || signer.secret_.size() != crypto_sign_SECRETKEYBYTES) {
            error = path + " is not a ticket key (" + std::to_string(crypto_sign_SECRETKEYBYTES) +
                    " bytes); move it away and a new one is made";
            return std::nullopt;
        }
        return signer;
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    signer.secret_.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(pk, reinterpret_cast<unsigned char*>(signer.secret_.data()));
    // O_EXCL: two starts at once must not write two keys over each other.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 ||
        ::write(fd, signer.secret_.data(), signer.secret_.size()) != static_cast<ssize_t>(signer.secret_.size()) ||
        ::fsync(fd) != 0) {
        error = "cannot write the ticket key " + path;
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    return signer;
}

std::string TicketSigner::Issue(const Identity& who, std::int64_t now) const {
    nlohmann::json payload{{"sub", who.playerId}, {"name", who.name}, {"iat", now}, {"exp", now + kTicketSeconds}};
    std::string signedPart =
        std::string(kPrefix) + Encode(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(),
                         reinterpret_cast<const unsigned char*>(secret_.data()));
    return signedPart + "." + Encode(std::string_view(reinterpret_cast<const char*>(sig), sizeof sig));
}

std::string TicketSigner::PublicKey() const {
    // libsodium keeps the public key as the secret key's second half.
    return Encode(std::string_view(secret_).substr(crypto_sign_SEEDBYTES));
}

std::optional<Identity> CheckTicket(std::string_view publicKeyBase64, std::string_view ticket, std::int64_t now) {
    if (ticket.size() > kMaxTicketBytes || ticket.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    std::size_t dot = ticket.rfind('.');
    if (dot < kPrefix.size()) return std::nullopt;
    auto key = Decode(publicKeyBase64);
    auto sig = Decode(ticket.substr(dot + 1));
    auto payload = Decode(ticket.substr(kPrefix.size(), dot - kPrefix.size()));
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES || !sig || sig->size() != crypto_sign_BYTES || !payload)
        return std::nullopt;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                    reinterpret_cast<const unsigned char*>(ticket.data()), dot,
                                    reinterpret_cast<const unsigned char*>(key->data())) != 0)
        return std::nullopt;
    auto json = nlohmann::json::parse(*payload, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto sub = json.find("sub"), name = json.find("name"), exp = json.find("exp");
    if (sub == json.end() || !sub->is_string() || name == json.end() || !name->is_string() || exp == json.end() ||
        !exp->is_number_integer() || exp->get<std::int64_t>() <= now)
        return std::nullopt;
    return Identity{sub->get<std::string>(), name->get<std::string>()};
}

}  // namespace crossrace::web
