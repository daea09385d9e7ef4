#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crossrace::web {

// What makes two display names the same name: one canonical form for every
// way of writing what a reader would take for one name.
namespace names {

// The canonical form of a display name (already trimmed and checked for
// length by accounts::CleanName), or nullopt with the reason when the name is
// refused: invisible, format or direction characters; a mix of scripts or
// digits of several systems that reads as something it is not.
//
// Two names are one when their forms are equal: compatibility forms (full
// width, ligatures) and Unicode case fold together, look-alike letters of
// other scripts map to one prototype, combining marks are ignored and runs of
// spaces count as one.
std::optional<std::string> Key(std::string_view name, std::string& why);

}  // namespace names
}  // namespace crossrace::web
