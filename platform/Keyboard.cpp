// platform/Keyboard.cpp
// The asynchronous key state: whether each key is down, and whether it went down since the last
// query, so a press and release between two queries is still seen once.
#include "platform/TestHooks.h"
#include "platform/WindowSystem.h"

namespace {

struct KeyState {
    bool down;
    bool pressedSinceQuery;
};

KeyState s_keys[256];

inline bool IsKnownKey(int virtualKey) {
    return virtualKey > 0 && virtualKey < 256;
}

}  // namespace

void RecordKeyEvent(int virtualKey, bool down) {
    if (!IsKnownKey(virtualKey)) return;
    KeyState& key = s_keys[virtualKey];
    // A held key repeats its down event; only the first one is a press.
    if (down && !key.down) key.pressedSinceQuery = true;
    key.down = down;
}

SHORT GetAsyncKeyState(int virtualKey) {
    if (!IsKnownKey(virtualKey)) return 0;
    PumpPlatformEvents();
    KeyState& key = s_keys[virtualKey];
    const uint16_t state = uint16_t((key.down ? 0x8000u : 0u) | (key.pressedSinceQuery ? 1u : 0u));
    key.pressedSinceQuery = false;
    return SHORT(state);
}

namespace platform_test {

void InjectKey(int virtualKey, bool down) {
    RecordKeyEvent(virtualKey, down);
}

void ResetKeys() {
    for (KeyState& key : s_keys) key = KeyState{false, false};
}

}  // namespace platform_test
