/*
 * Keeps one process-wide clipboard in a function-local static, made on first use, and ignores an
 * attempt to install null.
 */
#include "platform/clipboard/Clipboard.h"

namespace engine {

namespace {
std::unique_ptr<Clipboard>& Slot() {
    static std::unique_ptr<Clipboard> clipboard = std::make_unique<HeadlessClipboard>();
    return clipboard;
}
}  // namespace

Clipboard& Clipboard::Current() { return *Slot(); }

void Clipboard::Install(std::unique_ptr<Clipboard> clipboard) {
    if (clipboard) Slot() = std::move(clipboard);
}

}  // namespace engine
