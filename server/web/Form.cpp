/*
 * Turns a form-encoded body into a map from names to values. Parse cuts the body at each '&' and
 * each pair at its first '=', and only then decodes both halves, so an encoded %26 or %3D stays
 * part of the text. Get then tells a missing field from an empty one.
 */
#include "Form.h"

namespace crossrace::web {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '+' is a space and %XX a byte; a '%' without two hex digits stands as written.
std::string Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            // The bound makes sure both digits exist before they are read. "%41" gives 4 * 16 + 1
            // = 65, the letter A.
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

Form Form::Parse(std::string_view body) {
    Form form;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string name = Decode(pair.substr(0, eq));
        // A name without '=' is kept with an empty value.
        std::string value = eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1));
        // emplace leaves an existing entry as it is, which is what keeps the first value.
        form.fields_.emplace(std::move(name), std::move(value));
    }
    return form;
}

std::optional<std::string> Form::Get(const std::string& name) const {
    auto it = fields_.find(name);
    if (it == fields_.end()) return std::nullopt;
    return it->second;
}

}  // namespace crossrace::web
