// fuzz/FuzzDevice.h
// Software runtimes and headless devices kept for a whole fuzzing process: one on a profile that
// accepts every storable format for every kind of texture, one on the default profile (six
// formats, so negotiation substitutes); and the check that a call left no runtime object alive
// and misused no lock.
#pragma once

#include <cstdlib>

#include "codecs/image/DecodedImage.h"
#include "gfx/D3D8.h"
#include "gfx/soft/HeadlessDevice.h"
#include "gfx/soft/SoftRuntime.h"

// A 16 x 16 headless device on a runtime of its own, which the device holds.
inline IDirect3DDevice8* MakeFuzzDevice(const soft::Profile& profile) {
    IDirect3DDevice8* made = nullptr;
    if (FAILED(soft::CreateHeadlessDevice(profile, 16, 16, &made))) std::abort();
    return made;
}

inline IDirect3DDevice8* FuzzDevice(bool allFormats = true) {
    static IDirect3DDevice8* const every = MakeFuzzDevice(soft::AllFormatsProfile());
    static IDirect3DDevice8* const fewer = MakeFuzzDevice(soft::DefaultProfile());
    return allFormats ? every : fewer;
}

// Taken before a call; Check() after it, once every interface the call handed out is released.
class RuntimeBalance {
public:
    RuntimeBalance() : live(soft::LiveObjectCount()), misuse(soft::MisuseCount()) {}
    void Check() const {
        if (soft::LiveObjectCount() != live) std::abort();  // a leaked or over-released object
        if (soft::MisuseCount() != misuse) std::abort();    // a write outside a locked level
    }

private:
    uint64_t live;
    uint64_t misuse;
};

// The result codes the load and creation calls may give; anything else stops the run.
inline void CheckResultCode(HRESULT hr) {
    if (hr != S_OK && hr != D3DERR_INVALIDCALL && hr != D3DERR_NOTAVAILABLE &&
        hr != IMGERR_INVALIDDATA && hr != E_FAIL && hr != E_OUTOFMEMORY)
        std::abort();
}
