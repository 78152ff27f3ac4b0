// app/StartUpMessages.cpp
// The shell's word to the person who started it when the window cannot be made or the picture
// cannot be loaded: one line on standard error each, naming the cause and what to do about it.
// The program then goes on as it always does.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/Demo.h"

namespace {

constexpr const char* PROGRAM = "tessary_demo";
constexpr DWORD NO_DISPLAY_ERROR = 4319;  // ERROR_DEVICE_NOT_AVAILABLE: no display to show on
constexpr const char* WHAT_TO_SET =
    "set DISPLAY to a running X server, or SDL_VIDEODRIVER=offscreen to run without one";

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

void ReportNoWindow(DWORD lastError) {
    if (lastError != NO_DISPLAY_ERROR) {
        std::fprintf(stderr, "%s: cannot open a window (error %lu); %s\n", PROGRAM,
                     static_cast<unsigned long>(lastError), WHAT_TO_SET);
        return;
    }
    const char* driver = Variable("SDL_VIDEODRIVER");
    const char* x11 = Variable("DISPLAY");
    const char* wayland = Variable("WAYLAND_DISPLAY");
    if (driver) {
        std::fprintf(stderr,
                     "%s: cannot open a window: the video driver SDL_VIDEODRIVER=%s did "
                     "not start; %s\n",
                     PROGRAM, driver, WHAT_TO_SET);
    } else if (x11 || wayland) {
        std::fprintf(stderr, "%s: cannot open a window: the display %s=%s cannot be reached; %s\n",
                     PROGRAM, x11 ? "DISPLAY" : "WAYLAND_DISPLAY", x11 ? x11 : wayland,
                     WHAT_TO_SET);
    } else {
        std::fprintf(stderr,
                     "%s: cannot open a window: there is no display (DISPLAY is not set); "
                     "%s\n",
                     PROGRAM, WHAT_TO_SET);
    }
}

void ReportNoPicture(const char* path, HRESULT result) {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::current_path(failed);
    // Backslashes separate folders in the names the program opens.
    std::string relative = path;
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    const std::string tried = failed ? relative : (folder / relative).string();
    const std::string where = failed ? "unknown" : folder.string();
    // Results built from a system error code (0x8007xxxx) mean the file could not be opened.
    if ((uint32_t(result) & 0xFFFF0000u) == 0x80070000u) {
        std::fprintf(stderr,
                     "%s: cannot open the picture %s: tried %s (working directory %s); "
                     "the pieces are drawn untextured\n",
                     PROGRAM, path, tried.c_str(), where.c_str());
    } else {
        std::fprintf(stderr,
                     "%s: the picture %s (%s, working directory %s) could not be loaded "
                     "(error 0x%08X); the pieces are drawn untextured\n",
                     PROGRAM, path, tried.c_str(), where.c_str(), unsigned(result));
    }
}
