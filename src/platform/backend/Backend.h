#pragma once

namespace engine {

class Engine;

// Settings of the screen that the game may change; the backend applies them.
struct Screen {
    static constexpr int NeverSleep = -1;
    static inline int sleepTimeout = 0;  // 0: the system's setting
};

// What the game asks of the program it runs in.
struct Application {
    // The player chose to quit; the window closes after this frame.
    static inline bool quitRequested = false;
};

// What draws the scene and brings in input. The headless one does neither.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void PollEvents(Engine&) {}
    virtual void Draw(Engine&) {}
    virtual bool QuitRequested() const { return false; }
};

class HeadlessBackend final : public Backend {};

}  // namespace engine
