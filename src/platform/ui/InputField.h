#pragma once

#include <string>

#include "platform/core/Callback.h"
#include "platform/core/Component.h"

namespace engine {

class Text;

// A one-line text entry. A click focuses it; typing edits it; Enter or a click
// elsewhere ends the editing and tells onEndEdit the text; Enter then also
// tells onSubmit.
class InputField : public Cloneable<InputField> {
public:
    Callback<const std::string&> onValueChanged;
    Callback<const std::string&> onEndEdit;
    Callback<const std::string&> onSubmit;
    Text* textComponent = nullptr;   // shows the text
    Text* placeholder = nullptr;     // shown while the text is empty
    int characterLimit = 0;          // 0: no limit; counts characters, not bytes
    bool digitsOnly = false;         // typing and pasting keep only 0 to 9
    bool interactable = true;

    const std::string& text() const { return text_; }
    void SetText(const std::string& value);
    // A masked field shows a dot for each character (a password); the text is kept as typed.
    bool masked() const { return masked_; }
    void SetMasked(bool value);
    // What the field shows, and the caret's byte offset in it.
    std::string Shown() const;
    std::size_t ShownCaret() const;
    bool isFocused() const { return focused_; }
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

    // Editing, as the input system drives it.
    void Focus();
    void TypeText(const std::string& utf8);
    void Backspace();
    void EndEdit();
    void Submit() { onSubmit(text_); }
    std::size_t caret() const { return caret_; }

private:
    void Refresh();
    std::string text_;
    std::size_t caret_ = 0;  // byte offset, always on a character boundary
    bool focused_ = false;
    bool masked_ = false;
};

}  // namespace engine
