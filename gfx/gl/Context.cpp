// gfx/gl/Context.cpp
// The runtime's OpenGL 3.3 core context on a hidden SDL2 window. SDL's video is started here on
// its own count, so the runtime works with or without the platform's windows.
#include "gfx/gl/Objects.h"

namespace gl {

Context::~Context() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Context::Create() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    videoStarted = true;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // Drawing goes to the device's own framebuffers: the window needs nothing of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    if (SDL_GL_MakeCurrent(window, context) != 0) return false;
    return epoxy_is_desktop_gl() && epoxy_gl_version() >= 33;
}

void Context::MakeCurrent() const {
    // SDL returns at once when the pair is current already.
    SDL_GL_MakeCurrent(window, context);
}

}  // namespace gl
