// platform/WindowSystem.h
// Shared inside platform/: the window records behind HWND, the start of SDL's video, and the one
// place that turns SDL events into key state and queued messages.
#pragma once

#include <SDL.h>

#include "platform/Files.h"
#include "platform/Windows.h"

// How a window holds the screen for a full-screen device.
enum class ScreenHold : uint8_t {
    NONE,
    MODE_SWITCHED,   // the display runs at the device's size, the window fills it
    COVERS_DISPLAY,  // the window was sized and placed over the display at its own mode
};

struct WindowRecord {
    SDL_Window* sdl;
    WNDPROC procedure;
    WindowRecord* next;
    ScreenHold hold = ScreenHold::NONE;
    SDL_Rect windowed = {};  // where the window was before it took the screen
    bool windowedBordered = false;
};

// Starts SDL's video once; false when there is no display to show windows on.
bool StartVideo();
// True when the video driver shows nothing to a person (offscreen or dummy): nobody could answer
// a question there.
bool IsHeadlessVideo();
// The live window behind a handle, or null for a handle never handed out or already destroyed.
WindowRecord* FindLiveWindow(HWND window);
WindowRecord* FindWindowBySdlId(uint32_t id);
WindowRecord* FirstLiveWindow();

// Takes every pending SDL event: keys go to the key state, close requests become WM_CLOSE.
void PumpPlatformEvents();
// Queues a message for a window; false when the queue is full.
bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Forgets queued messages and the quit request.
void ResetMessageQueue();
// Records a key going down or up, as a keyboard event would.
void RecordKeyEvent(int virtualKey, bool down);
// Forgets the display size and refresh rate that tests pretend.
void ForgetDisplayPretences();
// Forgets what the message box was last given (tests read it).
void ForgetMessageBoxArguments();
