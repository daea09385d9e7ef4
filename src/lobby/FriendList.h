#pragma once

#include <string>
#include <vector>

namespace crossrace {

// The players this one has finished an online match with, kept in the
// preferences ("chatfriends", ids separated by ','), in order of first match.
class FriendList {
public:
    static constexpr const char* kKey = "chatfriends";
    static constexpr std::size_t kMaxFriends = 500;

    static std::vector<std::string> Load();
    // The display name a friend had in the last match together ("" if none).
    static std::string NameOf(const std::string& id);
    static void SetName(const std::string& id, const std::string& name);
    // Adds the ids that are player ids and not yet friends; returns those added.
    static std::vector<std::string> Add(const std::vector<std::string>& ids, const std::string& myId);
    static bool IsPlayerId(const std::string& id);
};

}  // namespace crossrace
