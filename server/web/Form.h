#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace crossrace::web {

// The fields of an application/x-www-form-urlencoded body. A field sent
// twice keeps its first value; fields nobody asks for are ignored.
class Form {
public:
    static Form Parse(std::string_view body);

    std::optional<std::string> Get(const std::string& name) const;

private:
    std::map<std::string, std::string, std::less<>> fields_;
};

}  // namespace crossrace::web
