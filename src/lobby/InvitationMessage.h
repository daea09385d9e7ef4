#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace crossrace {

// The private messages of an invitation to a private game:
//   "INVITE_TO_PLAY_PRIVATE;<room code>;<payout>;<sender's display name>"
//   "INVITATION_WITHDRAWN;<room code>" (the sender's room is gone)
struct InvitationMessage {
    static constexpr const char* kMarker = "INVITE_TO_PLAY_PRIVATE";
    static constexpr const char* kWithdrawn = "INVITATION_WITHDRAWN";
    static constexpr std::int64_t kMaxPayout = 1000000000;

    std::string roomCode;
    std::int32_t payout = 0;
    std::string senderName;

    static bool IsInvitation(const std::string& text);
    // The invitation a text carries; empty, with the reason in *why, when a
    // field is missing or the payout is not a number from 0 to 10^9.
    static std::optional<InvitationMessage> Parse(const std::string& text, std::string* why = nullptr);
    static std::string Format(const std::string& roomCode, std::int32_t payout, const std::string& senderName);

    // The room code of a withdrawal; empty when the text is none.
    static std::optional<std::string> ParseWithdrawal(const std::string& text);
    static std::string FormatWithdrawal(const std::string& roomCode);
};

}  // namespace crossrace
