#include "Options.h"

#include <charconv>
#include <cmath>
#include <fstream>

namespace crossrace::relay {

namespace {

bool ParseInt(const std::string& text, long lo, long hi, long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= hi;
}

bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    long p = 0;
    if (!ParseInt(text.substr(colon + 1), 0, 65535, p)) return false;
    host = text.substr(0, colon);
    port = static_cast<std::uint16_t>(p);
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: crossrace-relay [options]\n"
           "  --listen HOST:PORT   where to listen (UDP), default 127.0.0.1:7640; port 0 picks a free one\n"
           "  --ports N            listen on N consecutive ports from PORT, one lobby for all (default 1)\n"
           "  --web URL            crossrace-web, which signs the tickets clients sign in with\n"
           "                       (default http://127.0.0.1:7650)\n"
           "  --ticket-key-url URL where crossrace-web's public ticket key is fetched at start, asked again\n"
           "                       for up to 30 s (default: the --web address's /api/auth/ticket-key)\n"
           "  --ticket-key-file F  the public ticket key itself, first line of F, instead of fetching it\n"
           "  --time-scale K       the shared clock runs K times real time (default 1)\n"
           "  --no-token-check     development relay on loopback only: the token is taken as\n"
           "                       \"playerid\" or \"playerid:name\" without a ticket check\n"
           "  --no-referee         development relay on loopback only: rooms forward match events\n"
           "                       as they come and nobody referees them (the bare forwarder)\n"
           "  --service-key-file F the key shared with crossrace-web (first line of F, 32+ characters):\n"
           "                       paid rooms start once every stake is in, and their results are paid out\n"
           "  --payment-wait S     seconds a paid room waits for its stakes before it is called off (default 30)\n"
           "  --data DIR           keep refereed rooms' logs in DIR, and resume the rooms found\n"
           "                       there at start (default: none kept)\n"
           "  --quiet              no log lines besides the start line\n"
           "  --help               this text\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--listen") {
            if (!value(v)) return false;
            if (!ParseHostPort(v, out.config.host, out.config.port)) {
                error = "--listen wants HOST:PORT, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--ports") {
            long n = 0;
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 64, n)) {
                error = "--ports wants a number from 1 to 64";
                return false;
            }
            out.config.ports = static_cast<int>(n);
        } else if (a == "--web") {
            if (!value(v)) return false;
            if (v.rfind("http://", 0) != 0 || v.size() <= 7) {
                error = "--web wants an http:// address, not \"" + v + "\"";
                return false;
            }
            while (v.size() > 7 && v.back() == '/') v.pop_back();
            out.config.webUrl = v;
        } else if (a == "--ticket-key-url") {
            if (!value(v)) return false;
            if (v.rfind("http://", 0) != 0 || v.size() <= 7) {
                error = "--ticket-key-url wants an http:// address, not \"" + v + "\"";
                return false;
            }
            out.config.ticketKeyUrl = v;
        } else if (a == "--ticket-key-file") {
            if (!value(v)) return false;
            auto key = TicketKey::FromFile(v, error);
            if (!key) return false;
            out.config.ticketKey = key->Text();
        } else if (a == "--time-scale") {
            if (!value(v)) return false;
            double k = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), k);
            if (ec != std::errc() || end != v.data() + v.size() || !(k > 0) || !std::isfinite(k) || k > 1000) {
                error = "--time-scale wants a number above 0 (at most 1000)";
                return false;
            }
            out.config.timeScale = k;
        } else if (a == "--no-token-check") {
            out.config.checkTokens = false;
        } else if (a == "--no-referee") {
            out.config.referee = false;
        } else if (a == "--service-key-file") {
            if (!value(v)) return false;
            std::ifstream in(v);
            std::string key;
            if (!in || !std::getline(in, key)) {
                error = "cannot read the service key from " + v;
                return false;
            }
            while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
            if (key.size() < 32) {
                error = "the service key in " + v + " is shorter than 32 characters";
                return false;
            }
            out.config.serviceKey = key;
        } else if (a == "--payment-wait") {
            long n = 0;
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 600, n)) {
                error = "--payment-wait wants seconds from 1 to 600";
                return false;
            }
            out.config.paymentWaitSeconds = static_cast<double>(n);
        } else if (a == "--data") {
            if (!value(out.config.dataDir)) return false;
            if (out.config.dataDir.empty()) {
                error = "--data wants a folder";
                return false;
            }
        } else if (a == "--quiet") {
            out.quiet = true;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

}  // namespace crossrace::relay
