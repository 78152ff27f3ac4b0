// platform/MessageQueue.cpp
// The thread's message queue: SDL events become queued messages, PeekMessageA hands them out in
// order with WM_QUIT last, and DispatchMessageA calls the window's procedure.
#include "platform/TestHooks.h"
#include "platform/WindowSystem.h"

namespace {

constexpr uint32_t QUEUE_CAPACITY = 64;

// A ring of posted messages, plus the quit request that is handed out once the ring is empty.
MSG s_queue[QUEUE_CAPACITY];
uint32_t s_queueStart = 0;
uint32_t s_queueCount = 0;
bool s_quitPosted = false;
int s_quitCode = 0;
platform_test::DrainHook s_drainHook = nullptr;
void* s_drainContext = nullptr;

int VirtualKeyFromScancode(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return VK_RETURN;
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        default:
            return 0;
    }
}

void PostCloseToEveryWindow() {
    for (WindowRecord* w = FirstLiveWindow(); w; w = w->next) PostWindowMessage(w, WM_CLOSE, 0, 0);
}

bool MatchesFilter(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    if (window && m.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

void RemoveQueued(uint32_t position) {
    // Later messages move up one place, keeping their order.
    for (uint32_t i = position; i + 1 < s_queueCount; ++i) {
        s_queue[(s_queueStart + i) % QUEUE_CAPACITY] =
            s_queue[(s_queueStart + i + 1) % QUEUE_CAPACITY];
    }
    --s_queueCount;
}

}  // namespace

bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (s_queueCount == QUEUE_CAPACITY) return false;
    MSG& m = s_queue[(s_queueStart + s_queueCount) % QUEUE_CAPACITY];
    m = MSG{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
    ++s_queueCount;
    return true;
}

void ResetMessageQueue() {
    s_queueStart = 0;
    s_queueCount = 0;
    s_quitPosted = false;
    s_quitCode = 0;
}

void PumpPlatformEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:  // the last window closed, or a termination signal
                PostCloseToEveryWindow();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    if (WindowRecord* w = FindWindowBySdlId(event.window.windowID)) {
                        PostWindowMessage(w, WM_CLOSE, 0, 0);
                    }
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (const int key = VirtualKeyFromScancode(event.key.keysym.scancode)) {
                    RecordKeyEvent(key, event.type == SDL_KEYDOWN);
                }
                break;
            default:
                break;
        }
    }
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    PumpPlatformEvents();
    for (uint32_t i = 0; i < s_queueCount;) {
        const MSG& m = s_queue[(s_queueStart + i) % QUEUE_CAPACITY];
        if (m.hwnd && !FindLiveWindow(m.hwnd)) {
            RemoveQueued(i);  // its window is gone; nobody can receive it
            continue;
        }
        if (!MatchesFilter(m, window, filterMin, filterMax)) {
            ++i;
            continue;
        }
        if (message) *message = m;
        if (removeFlags & PM_REMOVE) RemoveQueued(i);
        return TRUE;
    }
    const MSG quit = {nullptr, WM_QUIT, WPARAM(s_quitCode), 0, GetTickCount(), POINT{0, 0}};
    if (s_quitPosted && !window && MatchesFilter(quit, nullptr, filterMin, filterMax)) {
        if (message) *message = quit;
        if (removeFlags & PM_REMOVE) s_quitPosted = false;
        return TRUE;
    }
    if (s_drainHook) s_drainHook(s_drainContext);
    return FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;  // no key messages are queued, so there is nothing to turn into characters
}

LRESULT DispatchMessageA(const MSG* message) {
    if (!message) return 0;
    WindowRecord* record = FindLiveWindow(message->hwnd);
    if (!record) return 0;
    return record->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
    s_quitPosted = true;
    s_quitCode = exitCode;
}

namespace platform_test {

void RequestCloseAllWindows() {
    PostCloseToEveryWindow();
}

void SetDrainHook(DrainHook hook, void* context) {
    s_drainHook = hook;
    s_drainContext = context;
}

}  // namespace platform_test
