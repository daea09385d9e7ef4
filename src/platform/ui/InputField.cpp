#include "platform/ui/InputField.h"

#include "platform/core/Object.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Text.h"

namespace engine {

void InputField::SetText(const std::string& value) {
    text_ = value;
    caret_ = text_.size();
    Refresh();
    onValueChanged(text_);
}

namespace {
constexpr const char* kDot = "\xe2\x80\xa2";  // U+2022
constexpr std::size_t kDotBytes = 3;
}  // namespace

void InputField::SetMasked(bool value) {
    masked_ = value;
    Refresh();
}

std::string InputField::Shown() const {
    if (!masked_) return text_;
    std::string dots;
    for (std::size_t i = text::Length(text_); i > 0; --i) dots += kDot;
    return dots;
}

std::size_t InputField::ShownCaret() const {
    return masked_ ? text::Length(text_.substr(0, caret_)) * kDotBytes : caret_;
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
        const text::CodePoint c = text::DecodeAt(utf8, i);
        const std::size_t len = c.bytes;
        // A broken sequence is not kept: the field holds UTF-8 only.
        if (c.valid && c.value >= 0x20 && c.value != 0x7F && (!digitsOnly || (c.value >= '0' && c.value <= '9'))) {
            if (characterLimit > 0 && text::Length(text_) + text::Length(add) >= static_cast<std::size_t>(characterLimit))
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
    if (textComponent) textComponent->text = Shown();
    if (placeholder && placeholder->gameObject()) placeholder->gameObject()->SetActive(text_.empty());
}

}  // namespace engine
