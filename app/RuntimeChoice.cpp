// app/RuntimeChoice.cpp
// TESSARY_DEVICE read once per start-up: "soft" skips OpenGL; anything else tries it first.
#include "app/RuntimeChoice.h"

#include <cstdlib>
#include <cstring>

#include "gfx/gl/GlRuntime.h"

IDirect3D8* CreateDemoRuntime(UINT sdkVersion) {
    const char* choice = std::getenv("TESSARY_DEVICE");
    if (!choice || std::strcmp(choice, "soft") != 0) {
        if (IDirect3D8* runtime = gl::CreateRuntime(sdkVersion)) return runtime;
    }
    return Direct3DCreate8(sdkVersion);
}
