// app/RuntimeChoice.cpp
// TESSARY_DEVICE read once per start-up: "soft" skips OpenGL; anything else tries it first.
#include "app/RuntimeChoice.h"

#include <cstdlib>
#include <cstring>

#include "gfx/gl/GlRuntime.h"

namespace {

RuntimeFactory g_runtimeFactory = nullptr;

}  // namespace

IDirect3D8* CreateDemoRuntime(UINT sdkVersion) {
    if (g_runtimeFactory) return g_runtimeFactory(sdkVersion);
    const char* choice = std::getenv("TESSARY_DEVICE");
    if (!choice || std::strcmp(choice, "soft") != 0) {
        if (IDirect3D8* runtime = gl::CreateRuntime(sdkVersion)) return runtime;
    }
    return Direct3DCreate8(sdkVersion);
}

RuntimeFactory SetDemoRuntimeFactory(RuntimeFactory factory) {
    const RuntimeFactory previous = g_runtimeFactory;
    g_runtimeFactory = factory;
    return previous;
}
