// platform/Display.cpp
// The desktop mode, the full-screen switch and the presentation of finished frames, on SDL2's
// window surfaces. A frame is scaled (nearest pixel) onto the whole client area of a window, or,
// while the window holds the screen, onto the largest centred part of it that keeps the frame's
// proportions, black around. Presents wait for the display's next refresh.
#include "platform/Display.h"

#include "platform/FrameScaling.h"
#include "platform/RefreshClock.h"
#include "platform/TestHooks.h"
#include "platform/WindowSystem.h"

namespace {

// Frames wider or taller than this are refused, keeping SDL's int sizes and pitches far from
// overflow.
constexpr uint32_t MAX_FRAME_SIDE = 16384;

uint32_t s_presentedFrames = 0;
RefreshClock s_refreshClock;
// What tests pretend about the display; 0 where they pretend nothing.
uint32_t s_fakeRefreshRate = 0;
uint32_t s_fakeDisplayWidth = 0, s_fakeDisplayHeight = 0;

inline bool IsXrgbSurface(const SDL_Surface* surface) {
    const Uint32 f = surface->format->format;
    return f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888;
}

// Scales into the rectangle of a 32-bit 0x00RRGGBB surface, which the caller has locked where it
// must be, and blackens the rest.
void ScaleFrameOnto(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchBytes,
                    SDL_Surface* target, const FrameRect& shown) {
    const FrameImage from = {width, height, pitchBytes};
    const FrameImage whole = {uint32_t(target->w), uint32_t(target->h), uint32_t(target->pitch)};
    if (shown.width != whole.width || shown.height != whole.height) {
        ClearOutside(static_cast<uint32_t*>(target->pixels), whole, shown);
    }
    const FrameImage to = {shown.width, shown.height, whole.pitchBytes};
    uint32_t* origin = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                   size_t(shown.y) * whole.pitchBytes) +
                       shown.x;
    if (IsPlainFrameScaling()) {
        ScaleFramePlain(pixels, from, origin, to);
    } else {
        ScaleFrame(pixels, from, origin, to);
    }
}

// The display a window is on: its index and its area on the screen (at its current mode).
bool WindowDisplay(const WindowRecord* record, int* index, SDL_Rect* area) {
    *index = SDL_GetWindowDisplayIndex(record->sdl);
    if (*index < 0) return false;
    if (s_fakeDisplayWidth != 0) {
        *area = SDL_Rect{0, 0, int(s_fakeDisplayWidth), int(s_fakeDisplayHeight)};
        return true;
    }
    return SDL_GetDisplayBounds(*index, area) == 0;
}

uint32_t RefreshRateOf(const WindowRecord* record) {
    if (s_fakeRefreshRate != 0) return s_fakeRefreshRate;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(record->sdl);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
        return DEFAULT_REFRESH_RATE;
    }
    return uint32_t(mode.refresh_rate);
}

// Places the window over the whole display by itself, borderless and on top: no window manager
// needs to take part.
void CoverDisplay(WindowRecord* record, const SDL_Rect& area) {
    SDL_SetWindowBordered(record->sdl, SDL_FALSE);
    SDL_SetWindowPosition(record->sdl, area.x, area.y);
    SDL_SetWindowSize(record->sdl, area.w, area.h);
    SDL_RaiseWindow(record->sdl);
}

// Switches the display to exactly width x height for the window, where it offers that mode.
bool SwitchDisplayMode(WindowRecord* record, int display, const SDL_Rect& area, uint32_t width,
                       uint32_t height) {
    if (s_fakeDisplayWidth != 0) return false;  // a pretended display offers only its own size
    SDL_DisplayMode wanted = {};
    wanted.w = int(width);
    wanted.h = int(height);
    SDL_DisplayMode closest;
    if (!SDL_GetClosestDisplayMode(display, &wanted, &closest) || closest.w != wanted.w ||
        closest.h != wanted.h) {
        return false;
    }
    // Placed first, so that the window covers the switched display whether or not a window
    // manager acts on the switch.
    CoverDisplay(record, SDL_Rect{area.x, area.y, wanted.w, wanted.h});
    return SDL_SetWindowDisplayMode(record->sdl, &closest) == 0 &&
           SDL_SetWindowFullscreen(record->sdl, SDL_WINDOW_FULLSCREEN) == 0;
}

// Gives the screen back: the desktop mode if it was switched, and the window's former place.
void ReleaseScreen(WindowRecord* record) {
    if (record->hold == ScreenHold::NONE) return;
    if (record->hold == ScreenHold::MODE_SWITCHED) SDL_SetWindowFullscreen(record->sdl, 0);
    if (record->windowedBordered) SDL_SetWindowBordered(record->sdl, SDL_TRUE);
    SDL_SetWindowSize(record->sdl, record->windowed.w, record->windowed.h);
    SDL_SetWindowPosition(record->sdl, record->windowed.x, record->windowed.y);
    record->hold = ScreenHold::NONE;
}

}  // namespace

bool GetDesktopMode(DesktopMode* mode) {
    if (!mode || !StartVideo()) return false;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    mode->width = s_fakeDisplayWidth != 0 ? s_fakeDisplayWidth : uint32_t(desktop.w);
    mode->height = s_fakeDisplayWidth != 0 ? s_fakeDisplayHeight : uint32_t(desktop.h);
    mode->bitsPerPixel = SDL_BITSPERPIXEL(desktop.format) <= 16 ? 16 : 32;
    mode->refreshRate = s_fakeRefreshRate != 0 ? s_fakeRefreshRate : uint32_t(desktop.refresh_rate);
    return true;
}

bool SetWindowFullscreen(HWND window, uint32_t width, uint32_t height) {
    WindowRecord* record = FindLiveWindow(window);
    if (!record) return false;
    ReleaseScreen(record);
    if (width == 0) return true;
    if (width > MAX_FRAME_SIDE || height == 0 || height > MAX_FRAME_SIDE) return false;
    int display;
    SDL_Rect area;
    if (!WindowDisplay(record, &display, &area)) return false;
    SDL_GetWindowPosition(record->sdl, &record->windowed.x, &record->windowed.y);
    SDL_GetWindowSize(record->sdl, &record->windowed.w, &record->windowed.h);
    record->windowedBordered = !(SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_BORDERLESS);
    const bool desktopFits = area.w == int(width) && area.h == int(height);
    if (!desktopFits && SwitchDisplayMode(record, display, area, width, height)) {
        record->hold = ScreenHold::MODE_SWITCHED;
        return true;
    }
    // The display keeps its mode; presenting fits the frame into it.
    CoverDisplay(record, area);
    record->hold = ScreenHold::COVERS_DISPLAY;
    return true;
}

bool PresentToWindow(HWND window, const uint32_t* pixels, uint32_t width, uint32_t height,
                     uint32_t pitchBytes) {
    WindowRecord* record = FindLiveWindow(window);
    if (!record || !pixels || width == 0 || height == 0 || width > MAX_FRAME_SIDE ||
        height > MAX_FRAME_SIDE || pitchBytes < width * 4u || pitchBytes > 0x7FFFFFFFu) {
        return false;
    }
    SDL_Surface* target = SDL_GetWindowSurface(record->sdl);
    if (!target) return false;
    if (target->w <= 0 || target->h <= 0) return false;
    // A window stretches the frame over its client area; the screen keeps the frame's shape.
    const FrameRect shown = record->hold == ScreenHold::NONE
                                ? FrameRect{0, 0, uint32_t(target->w), uint32_t(target->h)}
                                : FitFrame(width, height, uint32_t(target->w), uint32_t(target->h));
    if (IsXrgbSurface(target)) {
        if (SDL_LockSurface(target) != 0) return false;
        ScaleFrameOnto(pixels, width, height, pitchBytes, target, shown);
        SDL_UnlockSurface(target);
    } else {
        // Any other window format: scale into a 32-bit surface, then let SDL convert.
        SDL_Surface* scaled =
            SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_RGB888);
        if (!scaled) return false;
        ScaleFrameOnto(pixels, width, height, pitchBytes, scaled, shown);
        const bool converted = SDL_BlitSurface(scaled, nullptr, target, nullptr) == 0;
        SDL_FreeSurface(scaled);
        if (!converted) return false;
    }
    // The frame is shown at the refresh, as a display with vertical sync shows it.
    if (IsPresentPacingWanted()) s_refreshClock.WaitForNextRefresh(RefreshRateOf(record));
    if (SDL_UpdateWindowSurface(record->sdl) != 0) return false;
    ++s_presentedFrames;
    return true;
}

void ForgetDisplayPretences() {
    s_fakeRefreshRate = 0;
    s_fakeDisplayWidth = s_fakeDisplayHeight = 0;
}

namespace platform_test {

void SetFakeRefreshRate(uint32_t refreshRate) {
    s_fakeRefreshRate = refreshRate;
}

void SetFakeDisplaySize(uint32_t width, uint32_t height) {
    s_fakeDisplayWidth =
        height != 0 && width <= MAX_FRAME_SIDE && height <= MAX_FRAME_SIDE ? width : 0;
    s_fakeDisplayHeight = s_fakeDisplayWidth != 0 ? height : 0;
}

uint32_t PresentedFrameCount() {
    return s_presentedFrames;
}

bool ReadClientPixels(HWND window, uint32_t* pixels, uint32_t width, uint32_t height) {
    WindowRecord* record = FindLiveWindow(window);
    if (!record) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(record->sdl);
    if (!surface || uint32_t(surface->w) != width || uint32_t(surface->h) != height) return false;
    return SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                             surface->pitch, SDL_PIXELFORMAT_RGB888, pixels, int(width * 4u)) == 0;
}

}  // namespace platform_test
