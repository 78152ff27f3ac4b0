// gfx/gl/GlRuntime.h
// The OpenGL 3.3 core runtime behind the device interfaces, and what a program may ask of it
// beyond them: headless creation, the OpenGL name of a texture, the live-object and error counts
// and a copy of a device's back buffer.
//
// Each runtime owns one OpenGL context (on a hidden SDL2 window; SDL_VIDEODRIVER=offscreen gives
// one without a display through EGL). Every call that touches OpenGL makes that context current
// on the calling thread; a program that draws with its own context makes its own current again.
#pragma once

#include <cstdint>

#include "gfx/D3D8.h"

namespace gl {

// A runtime on a new OpenGL 3.3 core context (one reference), or null when no such context can be
// made: no display, no driver, a lower version. sdkVersion must be D3D_SDK_VERSION.
IDirect3D8* CreateRuntime(UINT sdkVersion);

// Headless in one call: a runtime and a windowless device with a width x height X8R8G8B8 back
// buffer. *device holds the only reference a caller needs (the device holds its runtime).
// D3DERR_NOTAVAILABLE when no OpenGL 3.3 context can be made.
HRESULT CreateHeadlessDevice(UINT width, UINT height, IDirect3DDevice8** device);

// The OpenGL texture name (GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP or GL_TEXTURE_3D) of a texture made
// by this runtime, for binding in the program's own OpenGL code; 0 for a system-memory or scratch
// texture (those live only in memory) or one from another runtime.
uint32_t TextureName(IDirect3DBaseTexture8* texture);

// Makes the OpenGL context of a device of this runtime current on the calling thread, so that the
// program's own OpenGL calls reach the device's textures. False for any other device.
bool MakeContextCurrent(IDirect3DDevice8* device);

// Runtimes, devices and textures of every kind that exist, process-wide.
uint64_t LiveObjectCount();

// OpenGL errors the runtime met that it did not expect (each is also turned into the failure of
// the call that met it), process-wide. Tests keep this at zero.
uint64_t UnexpectedErrorCount();

// From now on the nth OpenGL allocation (1-based: texture and back-buffer storage at creation,
// uploads at unlock, UpdateTexture and before a draw, vertex data at a draw) reports
// GL_OUT_OF_MEMORY, as a driver would; 0 disarms.
void FailNthAllocation(uint32_t n);

// The device's back buffer as 0x00RRGGBB pixels, rows top-down, width x height of the back
// buffer. False when the device is not one of this runtime's or the sizes differ.
bool ReadBackBuffer(IDirect3DDevice8* device, uint32_t* pixels, uint32_t width, uint32_t height);

}  // namespace gl
