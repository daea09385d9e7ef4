/*
 * Writes and reads the semicolon-separated texts that carry an invitation or its withdrawal
 * between players. Incoming text is checked field by field, and a bad one gives an empty result
 * with a reason instead of a partly filled invitation.
 */
#include "lobby/InvitationMessage.h"

#include <vector>

namespace crossrace {

namespace {
// Empty fields are kept, so positions hold: "a;;b" gives "a", "" and "b", and an empty text gives
// one empty field.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(';', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}
}  // namespace

// The marker may stand anywhere in the text, whereas a withdrawal must begin with its own.
bool InvitationMessage::IsInvitation(const std::string& text) { return text.find(kMarker) != std::string::npos; }

std::optional<InvitationMessage> InvitationMessage::Parse(const std::string& text, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<InvitationMessage> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const auto fields = Split(text);
    if (fields.size() < 4) return refuse("fewer than four fields");
    const std::string& payout = fields[2];
    // Ten digits are enough for the largest payout and keep the sum far inside 64 bits: at most
    // 9999999999, which the range check below then refuses. That check also makes the cast to 32
    // bits lossless.
    if (payout.empty() || payout.size() > 10) return refuse("the payout is not a number from 0 to 1000000000");
    std::int64_t value = 0;
    for (char c : payout) {
        if (c < '0' || c > '9') return refuse("the payout is not a number from 0 to 1000000000");
        value = value * 10 + (c - '0');
    }
    if (value > kMaxPayout) return refuse("the payout is not a number from 0 to 1000000000");
    InvitationMessage invitation;
    invitation.roomCode = fields[1];
    invitation.payout = static_cast<std::int32_t>(value);
    // A display name may itself hold ';': the name is the rest of the text.
    invitation.senderName = fields[3];
    // "INVITE_TO_PLAY_PRIVATE;R7;500;Ann;Lee" splits into five fields, and the name becomes
    // "Ann;Lee" again.
    for (std::size_t i = 4; i < fields.size(); ++i) invitation.senderName += ";" + fields[i];
    return invitation;
}

std::string InvitationMessage::Format(const std::string& roomCode, std::int32_t payout, const std::string& senderName) {
    // The name goes last because it may hold ';'. A room code must not, or the fields after it
    // would shift.
    return std::string(kMarker) + ";" + roomCode + ";" + std::to_string(payout) + ";" + senderName;
}

std::optional<std::string> InvitationMessage::ParseWithdrawal(const std::string& text) {
    const std::string prefix = std::string(kWithdrawn) + ";";
    // Searching backwards from position 0 can match only at the very start. A text that ends right
    // after the prefix gives an empty room code, not an empty optional.
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    return text.substr(prefix.size());
}

std::string InvitationMessage::FormatWithdrawal(const std::string& roomCode) {
    return std::string(kWithdrawn) + ";" + roomCode;
}

}  // namespace crossrace
