/*
 * Drives the chat of a room match from both ends. Outgoing text goes through the field, the phrase
 * list or the panel and is read back from the events this device sent; incoming text is handed to
 * the room client as event 20 and read from the bubble beside a seat's panel. The fixture tests
 * call Join before they chat, since it finds the two seats and empties the record of sent events.
 * The last test needs no match and checks the line breaking alone.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "common/MatchFixture.h"
#include "common/SceneDriver.h"
#include "hud/ChatBubble.h"
#include "hud/ChatText.h"
#include "hud/MatchChat.h"
#include "platform/ui/InputField.h"

using namespace crossrace;
using engine::room::Table;
using testing_support::MatchFixture;

namespace {

// A match in a room: this device plays "Me" (actor 2), the master plays "Rae"
// (actor 1) on another device.
struct Chat : MatchFixture {
    testing_support::SceneDriver driver{engine};
    OfflinePlayerController* me = nullptr;
    OfflinePlayerController* rae = nullptr;

    // Returns nothing because ASSERT_TRUE can only be used in a void function. It has to run
    // before `me`, `rae` or their bubbles are used.
    void Join() {
        JoinAsSecondPlayer(SelectedGameMode::Classic, {{0, false, "Me", "M"}, {1, false, "Rae", "R"}},
                           {{"StartTime", 0.0}});
        Wait(3.1);  // the waiting panel over the board goes
        // Seats are told apart by user id, so the tests do not depend on their order in the list.
        for (auto* seat : game->OfflinePlayerControllers) (seat->GetUserId() == "M" ? me : rae) = seat;
        ASSERT_TRUE(me && rae);
        // Reading the sent events also clears them, so whatever joining sent is dropped here and
        // later checks see only what the test caused.
        Sent();
    }
    static ChatBubble* Bubble(OfflinePlayerController* seat) { return seat->GetPlayerUiInfo()->chatBubble; }
    // Here the name and the actor number 1 agree; events where they differ are built by hand and
    // passed to Arrive.
    void FromRae(const std::string& text) {
        Arrive({20, Table{{"MESSAGE", text}, {"PLAYERID", std::string("Rae")}}, 1});
    }
    void Arrive(const engine::room::EventData& e) {
        engine::room::RoomClient::Instance().Receive(e);
        Wait(1.0 / 60);
    }
    // The texts of the chat messages this device sent.
    std::vector<std::string> SentTexts() {
        std::vector<std::string> texts;
        // Any event other than a chat message fails here, so a caller that expects one text also
        // proves that no roll or pawn choice went out.
        for (auto& e : Sent()) {
            EXPECT_EQ(e.code, 20);
            EXPECT_EQ(engine::room::GetText(*e.content, "PLAYERID"), "Me");
            EXPECT_EQ(e.content->size(), 2u);
            // A missing text becomes "?", so it shows up as a wrong entry in the caller's
            // comparison.
            texts.push_back(engine::room::GetText(*e.content, "MESSAGE").value_or("?"));
        }
        return texts;
    }
};

}  // namespace

TEST_F(Chat, TheFieldAndPhrasesShowOnlyInAMatchInARoom) {
    Start(SelectedGameMode::Offline, 2);
    EXPECT_FALSE(driver.IsShown("ChatRow"));
    EXPECT_TRUE(driver.IsShown("Hint"));
    for (auto* seat : game->OfflinePlayerControllers) EXPECT_EQ(seat->GetPlayerUiInfo()->messageBox, nullptr);

    Join();
    EXPECT_TRUE(driver.IsShown("ChatRow"));
    EXPECT_FALSE(driver.IsShown("Hint")) << "the row stands where the keys' hint does";
    EXPECT_NE(me->GetPlayerUiInfo()->messageBox, nullptr);
    EXPECT_EQ(rae->GetPlayerUiInfo()->messageBox, nullptr) << "nobody types for another device's seat";
}

TEST_F(Chat, TypingSendsTheTextShowsItOnTheOwnPanelAndEmptiesTheField) {
    Join();
    // This player's turn: keys typed into the field must not roll or pick.
    engine::room::RoomClient::Instance().Receive({22, Table{{"turn", std::string("M")}}, 1});
    Wait(0.1);
    ASSERT_EQ(Current(), me);
    auto& input = engine.input();
    driver.Click("ChatRow/Message");
    input.KeyDown(engine::Key::Space);
    input.TextTyped("gg 1");
    input.KeyDown(engine::Key::Num1);
    driver.Frame();
    driver.Press(engine::Key::Return);

    // A roll set off by the space key would be an event of another code and fail inside SentTexts.
    EXPECT_EQ(SentTexts(), std::vector<std::string>{"gg 1"}) << "no dice roll among them";
    EXPECT_TRUE(Bubble(me)->IsShown());
    EXPECT_EQ(Bubble(me)->Shown(), "gg 1");
    EXPECT_FALSE(Bubble(rae)->IsShown());
    EXPECT_EQ(driver.Get<engine::InputField>("ChatRow/Message")->text(), "");
    // Editing again without typing sends nothing: the text went once.
    driver.Type("ChatRow/Message", "");
    // White space alone counts as nothing typed.
    driver.Type("ChatRow/Message", "   ");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Chat, WhatIsSentIsCutToTheFieldsLimit) {
    Join();
    auto* panel = me->GetPlayerUiInfo();
    // Read from the field, so the cases below follow when the limit changes.
    const int limit = panel->messageBox->characterLimit;
    // With a limit of zero the first two expected texts would be empty and the cases would say
    // nothing about cutting.
    ASSERT_GT(limit, 0);
    std::string accents;  // two bytes a character: the limit counts characters
    for (int i = 0; i < limit + 10; ++i) accents += "\xC3\xA9";
    struct Case {
        std::string given, sent;
    } cases[] = {
        {std::string(static_cast<std::size_t>(limit), 'a'), std::string(static_cast<std::size_t>(limit), 'a')},
        {std::string(static_cast<std::size_t>(limit) + 1, 'b'), std::string(static_cast<std::size_t>(limit), 'b')},
        {accents, accents.substr(0, static_cast<std::size_t>(limit) * 2)},
    };
    for (auto& c : cases) {
        // Calling the handler directly goes round the field's own limit, so the cut has to happen
        // on the way to sending. For the accents the first limit * 2 bytes remain, which are whole
        // characters.
        panel->OnEndEditInput(c.given);  // a paste, say, reaches it whole
        EXPECT_EQ(SentTexts(), std::vector<std::string>{c.sent}) << c.given;
    }
    // Typing stops at the limit too.
    driver.Type("ChatRow/Message", std::string(static_cast<std::size_t>(limit) + 5, 'c'));
    EXPECT_EQ(SentTexts(), std::vector<std::string>{std::string(static_cast<std::size_t>(limit), 'c')});
}

TEST_F(Chat, AQuickPhraseIsSentWithOneClick) {
    Join();
    EXPECT_FALSE(driver.IsShown("ChatRow/Phrases"));
    driver.Click("ChatRow/PhrasesButton");
    ASSERT_TRUE(driver.IsShown("ChatRow/Phrases"));
    // The objects are numbered from 1 and the phrases from 0, so "Phrase 2" is Phrases()[1].
    driver.Click("ChatRow/Phrases/Phrase 2");
    EXPECT_EQ(SentTexts(), std::vector<std::string>{MatchChat::Phrases()[1]});
    EXPECT_FALSE(driver.IsShown("ChatRow/Phrases")) << "the list closes after a pick";
    EXPECT_EQ(Bubble(me)->Shown(), MatchChat::Phrases()[1]);
    // The button closes the list it opened.
    driver.Click("ChatRow/PhrasesButton");
    driver.Click("ChatRow/PhrasesButton");
    EXPECT_FALSE(driver.IsShown("ChatRow/Phrases"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Chat, ReceivedTextShowsBesideTheSendersPanelForItsTimeThenHides) {
    Join();
    auto turn = game->GetCurrentPlayer();
    FromRae("hello there");
    ASSERT_TRUE(Bubble(rae)->IsShown());
    EXPECT_EQ(Bubble(rae)->Shown(), "hello there");
    EXPECT_FALSE(Bubble(me)->IsShown());
    EXPECT_EQ(game->GetCurrentPlayer(), turn) << "chat changes nothing of the match";
    EXPECT_TRUE(Sent().empty());
    // Arrive has already used one frame, so this looks about 0.18 s before the bubble's end, and
    // the next wait ends about 0.12 s after it.
    Wait(ChatBubble::kSeconds - 0.2);
    EXPECT_TRUE(Bubble(rae)->IsShown());
    Wait(0.3);
    EXPECT_FALSE(Bubble(rae)->IsShown());
}

TEST_F(Chat, ANewMessageReplacesTheBubbleAndStartsItsTimeAgain) {
    Join();
    FromRae("one");
    Wait(ChatBubble::kSeconds - 1);
    FromRae("two");
    EXPECT_EQ(Bubble(rae)->Shown(), "two");
    // The second message came kSeconds - 1 after the first, so this moment is about half a second
    // past the first one's end. The wait after it reaches kSeconds + 0.1 from the second message,
    // when the bubble must be gone.
    Wait(1.5);
    EXPECT_TRUE(Bubble(rae)->IsShown()) << "the first message's time is not the second's";
    Wait(ChatBubble::kSeconds - 1.4);
    EXPECT_FALSE(Bubble(rae)->IsShown());
}

// The service says who sent an event; the name inside is the sender's word.
TEST_F(Chat, TheBubbleGoesToTheSeatOfTheSenderTheServiceNames) {
    Join();
    // The last number of an event is the actor the service names: 1 is Rae, 9 holds no seat. The
    // name in the content decides nothing, and a text that is absent, blank or of the wrong type
    // shows no bubble.
    struct Case {
        const char* what;
        engine::room::EventData event;
        bool shownOnRae;
    } cases[] = {
        {"a name that is not the sender's",
         {20, Table{{"MESSAGE", std::string("hi")}, {"PLAYERID", std::string("Me")}}, 1},
         true},
        {"no name", {20, Table{{"MESSAGE", std::string("hi")}}, 1}, true},
        {"an actor who plays no seat",
         {20, Table{{"MESSAGE", std::string("hi")}, {"PLAYERID", std::string("Rae")}}, 9},
         false},
        {"no text", {20, Table{{"PLAYERID", std::string("Rae")}}, 1}, false},
        {"a number for text", {20, Table{{"MESSAGE", 5}, {"PLAYERID", std::string("Rae")}}, 1}, false},
        {"no content", {20, std::nullopt, 1}, false},
        {"only white space", {20, Table{{"MESSAGE", std::string(" \n\t ")}}, 1}, false},
    };
    for (auto& c : cases) {
        Arrive(c.event);
        EXPECT_EQ(Bubble(rae)->IsShown(), c.shownOnRae) << c.what;
        EXPECT_FALSE(Bubble(me)->IsShown()) << c.what;
        // Without this a bubble left from one case would still be up in the next and hide a wrong
        // result.
        Bubble(rae)->Hide();
    }
}

TEST_F(Chat, OthersTextIsShownAsTextAndALongOneIsCut) {
    Join();
    // Control characters, the escape included, become spaces, and spaces at the ends are dropped.
    // A valid four-byte character survives, while each of the two broken bytes turns into one
    // replacement character.
    struct Case {
        std::string sent, shown;
    } cases[] = {
        {"Emoji/smile", "Emoji/smile"},  // never a picture's name
        {"line\nbreak\tand\x1b[2Jescape", "line break and [2Jescape"},
        {"  \xF0\x9F\x8E\xB2 roll  ", "\xF0\x9F\x8E\xB2 roll"},
        {"bad \xFF\xC3 bytes", "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
    };
    for (auto& c : cases) {
        FromRae(c.sent);
        std::string shown = Bubble(rae)->Shown();
        std::replace(shown.begin(), shown.end(), '\n', ' ');  // lines, as they are drawn
        EXPECT_EQ(shown, c.shown);
    }

    // Far beyond what the field lets anyone type: a few lines, the last cut.
    std::string longText;
    // Ten words of 6 characters and thirty of 7, counting the spaces, make 270 characters.
    for (int i = 0; i < 40; ++i) longText += "word" + std::to_string(i) + " ";
    FromRae(longText);
    std::string shown = Bubble(rae)->Shown();
    auto lines = 1 + std::count(shown.begin(), shown.end(), '\n');
    EXPECT_EQ(lines, Bubble(rae)->maxLines);
    EXPECT_TRUE(shown.ends_with("\xE2\x80\xA6")) << shown;
    EXPECT_EQ(shown.rfind("word0 word1", 0), 0u) << "it is cut at the end";
    // A copy, because the same bubble is resized for the short text it is compared with below.
    auto size = Bubble(rae)->gameObject()->rect().sizeDelta;
    EXPECT_LE(size.x, Bubble(rae)->maxWidth);

    // A short one makes a small bubble on one line.
    FromRae("ok");
    EXPECT_EQ(Bubble(rae)->Shown(), "ok");
    EXPECT_LT(Bubble(rae)->gameObject()->rect().sizeDelta.x, size.x);
    EXPECT_LT(Bubble(rae)->gameObject()->rect().sizeDelta.y, size.y);
}

// At this width nine of these letters fit a line, so twenty split into 9, 9 and 2. When the lines
// run out, the ellipsis needs room as well: "cccc dddd" would fill the last line alone, so "dddd"
// goes and "cccc" carries the mark. An empty text gives no line at all.
TEST(ChatLines, LongWordsBreakAndEveryLineFits) {
    const float width = 6;
    struct Case {
        std::string text;
        int maxLines;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaaa bbbb", 3, {"aaaa bbbb"}},
        {"aaaa bbbb cccc", 3, {"aaaa bbbb", "cccc"}},
        {std::string(20, 'a'), 3, {std::string(9, 'a'), std::string(9, 'a'), "aa"}},
        {"aaaa bbbb cccc dddd eeee", 2, {"aaaa bbbb", "cccc\xE2\x80\xA6"}},
        {"", 3, {}},
    };
    for (auto& c : cases) {
        auto lines = chat::Lines(c.text, width, c.maxLines);
        EXPECT_EQ(lines, c.lines) << c.text;
        // The ellipsis is measured with its line, so a cut line may not stick out either.
        for (auto& l : lines) EXPECT_LE(chat::Width(l), width) << l;
    }
}
