/*
 * Formats an invitation and parses it back, showing that a sender name holding the semicolon
 * separator survives, as do a code's leading zeros.
 */
#include <gtest/gtest.h>

#include "lobby/InvitationMessage.h"

using crossrace::InvitationMessage;

TEST(InvitationMessage, ANameWithTheSeparatorComesBackWhole) {
    const auto text = InvitationMessage::Format("007007", 120, "A;B");
    const auto parsed = InvitationMessage::Parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->roomCode, "007007");
    EXPECT_EQ(parsed->payout, 120);
    EXPECT_EQ(parsed->senderName, "A;B");
}
