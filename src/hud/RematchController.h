#pragma once

#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace crossrace {

// The ranking's Play again in an online match: it asks the relay for the
// same match again, and says who else has asked, who is awaited, and why
// there will be none once somebody declined or left. When every player has
// asked, the relay moves them into a new room and the board starts afresh.
class RematchController : public engine::Component {
public:
    engine::Button* playAgain = nullptr;
    engine::Text* statusText = nullptr;
    // Raised when the status line or Play again shows or hides, so the card
    // can be laid out again.
    engine::Callback<> onChanged;

    // An online match whose offer still stands (until somebody declined or left).
    bool Possible() const;
    // This player's Play again.
    void Ask();
    const std::string& Status() const { return status_; }

protected:
    void Awake() override;

private:
    void Offered(const std::vector<int>& accepted);
    void Off(int reason, int seat);
    void Show(const std::string& text);
    std::string NameOf(int seat) const;
    // The players' names (not the computer's) not in `seats`, or in them.
    std::string Names(const std::vector<int>& seats, bool in) const;

    bool ended_ = false;
    std::vector<int> accepted_;
    std::string status_;
    engine::Subscriptions subscriptions_;  // end with this component
};

}  // namespace crossrace
