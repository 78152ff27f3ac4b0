// platform/Display.cpp
// The desktop mode, the full-screen switch and the presentation of finished frames, on SDL2's
// window surfaces. A frame is scaled (nearest pixel) onto the whole client area.
#include "platform/Display.h"

#include "platform/FrameScaling.h"
#include "platform/TestHooks.h"
#include "platform/WindowSystem.h"

namespace {

// Frames wider or taller than this are refused, keeping SDL's int sizes and pitches far from
// overflow.
constexpr uint32_t MAX_FRAME_SIDE = 16384;

uint32_t s_presentedFrames = 0;

inline bool IsXrgbSurface(const SDL_Surface* surface) {
    const Uint32 f = surface->format->format;
    return f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888;
}

// Scales onto a 32-bit 0x00RRGGBB surface, which the caller has locked where it must be.
void ScaleFrameOnto(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitchBytes,
                    SDL_Surface* target) {
    const FrameImage from = {width, height, pitchBytes};
    const FrameImage to = {uint32_t(target->w), uint32_t(target->h), uint32_t(target->pitch)};
    uint32_t* targetPixels = static_cast<uint32_t*>(target->pixels);
    if (IsPlainFrameScaling()) {
        ScaleFramePlain(pixels, from, targetPixels, to);
    } else {
        ScaleFrame(pixels, from, targetPixels, to);
    }
}

}  // namespace

bool GetDesktopMode(DesktopMode* mode) {
    if (!mode || !StartVideo()) return false;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    mode->width = uint32_t(desktop.w);
    mode->height = uint32_t(desktop.h);
    mode->bitsPerPixel = SDL_BITSPERPIXEL(desktop.format) <= 16 ? 16 : 32;
    mode->refreshRate = uint32_t(desktop.refresh_rate);
    return true;
}

bool SetWindowFullscreen(HWND window, uint32_t width, uint32_t height) {
    WindowRecord* record = FindLiveWindow(window);
    if (!record) return false;
    if (width == 0) return SDL_SetWindowFullscreen(record->sdl, 0) == 0;
    if (width > MAX_FRAME_SIDE || height == 0 || height > MAX_FRAME_SIDE) return false;
    const int display = SDL_GetWindowDisplayIndex(record->sdl);
    SDL_DisplayMode wanted = {};
    wanted.w = int(width);
    wanted.h = int(height);
    SDL_DisplayMode closest;
    const bool exact = display >= 0 && SDL_GetClosestDisplayMode(display, &wanted, &closest) &&
                       closest.w == wanted.w && closest.h == wanted.h;
    if (exact && SDL_SetWindowDisplayMode(record->sdl, &closest) == 0 &&
        SDL_SetWindowFullscreen(record->sdl, SDL_WINDOW_FULLSCREEN) == 0) {
        return true;
    }
    // A display without that mode is covered at its own size; presenting scales the frame up.
    return SDL_SetWindowFullscreen(record->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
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
    if (IsXrgbSurface(target)) {
        if (SDL_LockSurface(target) != 0) return false;
        ScaleFrameOnto(pixels, width, height, pitchBytes, target);
        SDL_UnlockSurface(target);
    } else {
        // Any other window format: scale into a 32-bit surface, then let SDL convert.
        SDL_Surface* scaled =
            SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_RGB888);
        if (!scaled) return false;
        ScaleFrameOnto(pixels, width, height, pitchBytes, scaled);
        const bool converted = SDL_BlitSurface(scaled, nullptr, target, nullptr) == 0;
        SDL_FreeSurface(scaled);
        if (!converted) return false;
    }
    if (SDL_UpdateWindowSurface(record->sdl) != 0) return false;
    ++s_presentedFrames;
    return true;
}

namespace platform_test {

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
