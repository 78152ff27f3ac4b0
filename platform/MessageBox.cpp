// platform/MessageBox.cpp
// MessageBoxA on SDL's message box: OK, or Yes and No with Return choosing Yes and Escape
// choosing No. Where nobody could answer (no display, or a driver that shows nothing) the box
// answers at once as Escape would, so nothing waits.
#include "platform/TestHooks.h"
#include "platform/Text.h"
#include "platform/WindowSystem.h"

namespace {

constexpr UINT MB_TYPEMASK = 0x0000000F;

int s_testAnswer = 0;
platform_test::MessageBoxArguments s_lastBox = {};

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    s_lastBox.calls++;
    s_lastBox.owner = owner;
    CopyTruncated(text, s_lastBox.text, sizeof s_lastBox.text);
    CopyTruncated(caption, s_lastBox.caption, sizeof s_lastBox.caption);
    s_lastBox.type = type;
    const UINT buttons = type & MB_TYPEMASK;
    if (buttons != MB_OK && buttons != MB_YESNO) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (s_testAnswer != 0) return s_testAnswer;
    const int escapeAnswer = buttons == MB_YESNO ? IDNO : IDOK;
    if (!StartVideo() || IsHeadlessVideo()) return escapeAnswer;

    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
    };
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
         "OK"},
    };
    const WindowRecord* parent = FindLiveWindow(owner);
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION,
        parent ? parent->sdl : nullptr,
        caption ? caption : "Error",
        text ? text : "",
        buttons == MB_YESNO ? 2 : 1,
        buttons == MB_YESNO ? yesNo : ok,
        nullptr,
    };
    int answer = 0;
    if (SDL_ShowMessageBox(&box, &answer) != 0) return 0;  // could not be shown
    // Closing the box without a button counts as Escape.
    return answer == IDYES || answer == IDNO || answer == IDOK ? answer : escapeAnswer;
}

void ForgetMessageBoxArguments() {
    s_lastBox = {};
}

namespace platform_test {

void SetMessageBoxAnswer(int answer) {
    s_testAnswer = answer;
}

void LastMessageBoxArguments(MessageBoxArguments* out) {
    *out = s_lastBox;
}

}  // namespace platform_test
