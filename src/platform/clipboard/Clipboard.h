#pragma once

#include <memory>
#include <string>

namespace engine {

// The system's clipboard, as far as the game uses it: put a text there, read
// it back. Headless runs and tests get an in-memory one; the window installs
// the desktop's.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool SetText(const std::string& text) = 0;
    virtual std::string GetText() = 0;

    // The clipboard in use (an in-memory one until another is installed).
    static Clipboard& Current();
    static void Install(std::unique_ptr<Clipboard> clipboard);
};

// Keeps the text in the process: what was set is what is read.
class HeadlessClipboard final : public Clipboard {
public:
    bool SetText(const std::string& text) override {
        text_ = text;
        return true;
    }
    std::string GetText() override { return text_; }

private:
    std::string text_;
};

}  // namespace engine
