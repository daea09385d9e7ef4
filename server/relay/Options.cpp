#include "Options.h"

#include <algorithm>
#include <cctype>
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
           "  --web URL            crossrace-web, whose token check says who a client is\n"
           "                       (default http://127.0.0.1:7650)\n"
           "  --time-scale K       the shared clock runs K times real time (default 1)\n"
           "  --no-token-check     development relay on loopback only: the token is taken as\n"
           "                       \"playerid\" or \"playerid:name\" without asking crossrace-web\n"
           "  --no-referee         development relay on loopback only: rooms forward match events\n"
           "                       as they come and nobody referees them (the bare forwarder)\n"
           "  --service-key-file F the key shared with crossrace-web (first line of F, 32+ characters):\n"
           "                       paid rooms start once every stake is in, and their results are paid out\n"
           "  --payment-wait S     seconds a paid room waits for its stakes before it is called off (default 30)\n"
           "  --data DIR           keep refereed rooms' logs in DIR, and resume the rooms found\n"
           "                       there at start (default: none kept)\n"
           "  --redis HOST:PORT    one of several nodes sharing their rooms, codes and sign-ins through\n"
           "                       this Redis (default: none, this relay alone)\n"
           "  --node NAME          this node's name among them (letters, digits, '-', at most 16)\n"
           "  --advertise HOST:PORT where other nodes send clients to reach this one (default: --listen)\n"
           "  --capacity N         players this node takes; past it newcomers are sent to another node\n"
           "                       or refused as busy (default: no limit)\n"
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
        } else if (a == "--redis") {
            if (!value(v)) return false;
            std::uint16_t port = 0;
            if (!ParseHostPort(v, out.config.redisHost, port) || port == 0) {
                error = "--redis wants HOST:PORT, not \"" + v + "\"";
                return false;
            }
            out.config.redisPort = port;
        } else if (a == "--node") {
            if (!value(v)) return false;
            bool fine = !v.empty() && v.size() <= 16 && std::all_of(v.begin(), v.end(), [](char ch) {
                return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-';
            });
            if (!fine) {
                error = "--node wants letters, digits and '-', at most 16";
                return false;
            }
            out.config.node = v;
        } else if (a == "--advertise") {
            if (!value(v)) return false;
            std::string host;
            std::uint16_t port = 0;
            if (!ParseHostPort(v, host, port) || port == 0) {
                error = "--advertise wants HOST:PORT, not \"" + v + "\"";
                return false;
            }
            out.config.advertise = v;
        } else if (a == "--capacity") {
            long n = 0;
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 1000000, n)) {
                error = "--capacity wants a number from 1 to 1000000";
                return false;
            }
            out.config.capacity = static_cast<int>(n);
        } else if (a == "--quiet") {
            out.quiet = true;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (!out.config.redisHost.empty() && out.config.node.empty()) {
        error = "--redis needs --node NAME";
        return false;
    }
    if (out.config.redisHost.empty() && (!out.config.node.empty() || !out.config.advertise.empty())) {
        error = "--node and --advertise go with --redis";
        return false;
    }
    return true;
}

}  // namespace crossrace::relay
