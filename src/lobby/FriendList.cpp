/*
 * Keeps the friends as one comma-separated preference, with each display name under a key of its
 * own made from the id. Load checks every entry again, and Add builds on Load, so both work with
 * valid, distinct ids only.
 */
#include "lobby/FriendList.h"

#include <algorithm>

#include "platform/prefs/Preferences.h"

namespace crossrace {

bool FriendList::IsPlayerId(const std::string& id) {
    // Only 8 to 32 lower-case ASCII letters or digits pass, so an id can never contain the ','
    // that separates the entries.
    if (id.size() < 8 || id.size() > 32) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::vector<std::string> FriendList::Load() {
    std::vector<std::string> ids;
    const std::string text = engine::Preferences::GetString(kKey);
    std::string::size_type start = 0;
    // "abcd1234,,abcd1234" yields one id: the empty entry fails IsPlayerId and the repeat is found
    // already. After the last entry start lies past the end, which stops the loop.
    while (start < text.size()) {
        auto end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string id = text.substr(start, end - start);
        // A damaged entry is skipped, never handed to the chat service.
        if (IsPlayerId(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
        start = end + 1;
    }
    return ids;
}

std::string FriendList::NameOf(const std::string& id) {
    return engine::Preferences::GetString(std::string(kKey) + "." + id);
}

void FriendList::SetName(const std::string& id, const std::string& name) {
    // An empty name or one above 64 bytes is ignored, and the name stored before remains.
    if (!IsPlayerId(id) || name.empty() || name.size() > 64) return;
    engine::Preferences::SetString(std::string(kKey) + "." + id, name);
}

std::vector<std::string> FriendList::Add(const std::vector<std::string>& ids, const std::string& myId) {
    auto friends = Load();
    std::vector<std::string> added;
    for (const auto& id : ids) {
        if (id == myId || !IsPlayerId(id)) continue;
        // The list grows inside the loop, so an id given twice in one call is added once.
        if (std::find(friends.begin(), friends.end(), id) != friends.end()) continue;
        if (friends.size() >= kMaxFriends) break;
        friends.push_back(id);
        added.push_back(id);
    }
    if (added.empty()) return added;
    std::string text;
    // Writes the list anew from the loaded ids, so damaged entries disappear from the store as
    // well.
    for (const auto& id : friends) text += (text.empty() ? "" : ",") + id;
    engine::Preferences::SetString(kKey, text);
    engine::Preferences::Save();
    return added;
}

}  // namespace crossrace
