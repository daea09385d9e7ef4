/*
 * Edits UTF-8 text at a byte caret that moves by whole characters. Typing and deleting need Focus
 * first; SetText works without it. The labels are refreshed before onValueChanged runs, so
 * listeners find them up to date.
 */
#include "platform/ui/InputField.h"

#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace engine {

std::size_t Utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void InputField::SetText(const std::string& value) {
    text_ = value;
    caret_ = text_.size();
    Refresh();
    onValueChanged(text_);
}

void InputField::Focus() {
    if (!IsInteractable()) return;
    focused_ = true;
    caret_ = text_.size();
}

void InputField::TypeText(const std::string& utf8) {
    if (!focused_) return;
    std::string add;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so that character takes 2 bytes. A stray
        // continuation byte counts as 1.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + len > utf8.size()) break;
        if (c >= 0x20 && c != 0x7F) {
            // With a limit of 3 and "ab" present, typing "cde" adds only "c".
            if (characterLimit > 0 && Utf8Length(text_) + Utf8Length(add) >= static_cast<std::size_t>(characterLimit))
                break;
            add.append(utf8, i, len);
        }
        i += len;
    }
    if (add.empty()) return;
    text_.insert(caret_, add);
    caret_ += add.size();
    Refresh();
    onValueChanged(text_);
}

void InputField::Backspace() {
    if (!focused_ || caret_ == 0) return;
    // Steps back over continuation bytes to the lead byte, so one whole character is erased.
    std::size_t start = caret_ - 1;
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
    text_.erase(start, caret_ - start);
    caret_ = start;
    Refresh();
    onValueChanged(text_);
}

void InputField::EndEdit() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit(text_);
}

void InputField::Refresh() {
    if (textComponent) textComponent->text = text_;
    if (placeholder && placeholder->gameObject()) placeholder->gameObject()->SetActive(text_.empty());
}

}  // namespace engine
