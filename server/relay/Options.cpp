#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/cli/CommandLine.h"
#include "platform/cli/KeyFile.h"

namespace crossrace::relay {

namespace {

template <class T>
bool Whole(const std::string& text, long lo, long hi, T& out) {
    long n = 0;
    if (!engine::cli::ParseNumber(text, n) || n < lo || n > hi) return false;
    out = static_cast<T>(n);
    return true;
}

bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!Whole(text.substr(colon + 1), 0, 65535, port)) return false;
    host = text.substr(0, colon);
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
    RelayConfig& c = out.config;
    engine::cli::CommandLine line;
    line.Flag("-h,--help", out.help);
    line.Value("--listen", [&](const std::string& v) {
        return ParseHostPort(v, c.host, c.port) ? "" : "--listen wants HOST:PORT, not \"" + v + "\"";
    });
    line.Value("--ports", [&](const std::string& v) {
        return Whole(v, 1, 64, c.ports) ? "" : "--ports wants a number from 1 to 64";
    });
    line.Value("--web", [&](std::string v) -> std::string {
        if (v.rfind("http://", 0) != 0 || v.size() <= 7) return "--web wants an http:// address, not \"" + v + "\"";
        while (v.size() > 7 && v.back() == '/') v.pop_back();
        c.webUrl = v;
        return "";
    });
    line.Value("--ticket-key-url", [&](const std::string& v) -> std::string {
        if (v.rfind("http://", 0) != 0 || v.size() <= 7)
            return "--ticket-key-url wants an http:// address, not \"" + v + "\"";
        c.ticketKeyUrl = v;
        return "";
    });
    line.Value("--ticket-key-file", [&](const std::string& v) -> std::string {
        std::string why;
        auto key = TicketKey::FromFile(v, why);
        if (key) c.ticketKey = key->Text();
        return why;
    });
    line.Value("--time-scale", [&](const std::string& v) {
        double k = 0;
        bool ok = engine::cli::ParseNumber(v, k) && k > 0 && std::isfinite(k) && k <= 1000;
        if (ok) c.timeScale = k;
        return ok ? "" : "--time-scale wants a number above 0 (at most 1000)";
    });
    line.Flag("--no-token-check", [&] { c.checkTokens = false; });
    line.Flag("--no-referee", [&] { c.referee = false; });
    line.Value("--service-key-file",
               [&](const std::string& v) { return engine::cli::ReadServiceKey(v, c.serviceKey); });
    line.Value("--payment-wait", [&](const std::string& v) {
        long n = 0;
        bool ok = Whole(v, 1, 600, n);
        if (ok) c.paymentWaitSeconds = static_cast<double>(n);
        return ok ? "" : "--payment-wait wants seconds from 1 to 600";
    });
    line.Value("--data", [&](const std::string& v) {
        c.dataDir = v;
        return v.empty() ? "--data wants a folder" : "";
    });
    line.Value("--redis", [&](const std::string& v) {
        std::uint16_t port = 0;
        bool ok = ParseHostPort(v, c.redisHost, port) && port != 0;
        c.redisPort = port;
        return ok ? "" : "--redis wants HOST:PORT, not \"" + v + "\"";
    });
    line.Value("--node", [&](const std::string& v) {
        bool ok = !v.empty() && v.size() <= 16 && std::all_of(v.begin(), v.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-';
        });
        if (ok) c.node = v;
        return ok ? "" : "--node wants letters, digits and '-', at most 16";
    });
    line.Value("--advertise", [&](const std::string& v) {
        std::string host;
        std::uint16_t port = 0;
        bool ok = ParseHostPort(v, host, port) && port != 0;
        if (ok) c.advertise = v;
        return ok ? "" : "--advertise wants HOST:PORT, not \"" + v + "\"";
    });
    line.Value("--capacity", [&](const std::string& v) {
        return Whole(v, 1, 1000000, c.capacity) ? "" : "--capacity wants a number from 1 to 1000000";
    });
    line.Flag("--quiet", out.quiet);
    if (!line.Parse(args, error)) return false;
    if (!c.redisHost.empty() && c.node.empty()) {
        error = "--redis needs --node NAME";
        return false;
    }
    if (c.redisHost.empty() && (!c.node.empty() || !c.advertise.empty())) {
        error = "--node and --advertise go with --redis";
        return false;
    }
    return true;
}

}  // namespace crossrace::relay
