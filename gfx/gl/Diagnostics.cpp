// gfx/gl/Diagnostics.cpp
// The process-wide live-object and error counts and the allocation fault. Test binaries run on
// one thread; a program with threads reads them only as figures.
#include "gfx/gl/GlRuntime.h"
#include "gfx/gl/Objects.h"

namespace gl {

namespace {

uint64_t s_liveObjects = 0;
uint64_t s_errors = 0;
uint32_t s_failAllocation = 0;  // 0: disarmed
uint32_t s_allocations = 0;

}  // namespace

void NoteObjectCreated() {
    ++s_liveObjects;
}

void NoteObjectDestroyed() {
    --s_liveObjects;
}

GLenum TakeError(bool allocation) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        ++s_errors;
        // Drain the rest: each flag reports once.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    if (allocation && s_failAllocation != 0 && ++s_allocations == s_failAllocation) {
        error = GL_OUT_OF_MEMORY;
    }
    return error;
}

HRESULT ResultOf(GLenum error) {
    if (error == GL_NO_ERROR) return D3D_OK;
    return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
}

uint64_t LiveObjectCount() {
    return s_liveObjects;
}

uint64_t UnexpectedErrorCount() {
    return s_errors;
}

void FailNthAllocation(uint32_t n) {
    s_failAllocation = n;
    s_allocations = 0;
}

}  // namespace gl
