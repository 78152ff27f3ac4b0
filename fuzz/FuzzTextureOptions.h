// fuzz/FuzzTextureOptions.h
// The options of the texture creation calls, drawn from the option bytes: defaults, small
// explicit values and now and then any word.
#pragma once

#include <cstdlib>

#include "fuzz/FuzzFormats.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzOptions.h"
#include "gfx/D3D8.h"

struct FuzzTextureOptions {
    UINT width, height, mipLevels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD filter, mipFilter;
    D3DCOLOR colorKey;
    bool wantInfo, wantPalette;
    bool allFormats;  // the device that stores every format, else the default profile's

    void Read(FuzzInput* in) {
        width = Extent(in);
        height = Extent(in);
        const uint32_t levels = in->Below(12);
        mipLevels = levels == 0 ? 0xFFFFFFFFu : levels - 1;  // USE_DEFAULT, 0 (all), 1..10
        usage = in->Below(8) == 0 ? D3DUSAGE_RENDERTARGET : 0;
        const uint32_t pick = in->Below(FUZZ_FORMAT_COUNT + 3);
        format = pick < FUZZ_FORMAT_COUNT    ? FUZZ_FORMATS[pick].format
                 : pick == FUZZ_FORMAT_COUNT ? D3DFMT_UNKNOWN
                                             : D3DFORMAT(in->U32());
        const uint32_t pools[] = {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM, D3DPOOL_DEFAULT,
                                  D3DPOOL_SCRATCH};
        pool = D3DPOOL(pools[in->Below(4)]);
        filter = FuzzFilterWord(in, true);
        mipFilter = FuzzFilterWord(in, true);
        colorKey = in->Flag() ? in->U32() : 0;
        wantInfo = in->Flag();
        wantPalette = in->Flag();
        allFormats = in->Below(4) != 0;
    }

private:
    // USE_DEFAULT or 0 (the image's), or 1..40.
    static UINT Extent(FuzzInput* in) {
        const uint32_t pick = in->Below(44);
        if (pick == 0) return 0xFFFFFFFFu;
        if (pick <= 3) return 0;
        return pick - 3;
    }
};

// The options from an input's option block, which they must fit.
inline FuzzTextureOptions ReadTextureOptions(const uint8_t* data) {
    FuzzInput in(data, OPTION_BYTES);
    FuzzTextureOptions options;
    options.Read(&in);
    if (in.Wanted() > OPTION_BYTES) std::abort();  // the options outgrew their block
    return options;
}
