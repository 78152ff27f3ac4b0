// app/RuntimeChoice.h
// The one place that chooses the demonstration's runtime: OpenGL where a 3.3 core context can be
// made, the software runtime otherwise. TESSARY_DEVICE=soft forces the software runtime;
// TESSARY_DEVICE=gl asks for OpenGL and still falls back, without a word, when there is none.
#pragma once

#include "gfx/D3D8.h"

// What Direct3DCreate8 gives, from the chosen runtime; null on failure.
IDirect3D8* CreateDemoRuntime(UINT sdkVersion);

// The seam of the demonstration's tests: while a factory is set, CreateDemoRuntime returns what
// it makes instead of choosing. Null restores the choice. Returns the factory it replaces.
using RuntimeFactory = IDirect3D8* (*)(UINT sdkVersion);
RuntimeFactory SetDemoRuntimeFactory(RuntimeFactory factory);
