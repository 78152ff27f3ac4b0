// surface/SurfaceBlitter.h
// SurfaceBlitter, the working object of one conversion: it makes a codec for each side and walks
// the chain of ten strategies until one accepts. Each strategy returns S_OK once it has written
// the whole destination box, or a failure when it declines or fails.
#pragma once

#include <memory>

#include "pixel/PixelCodec.h"

class SurfaceBlitter {
public:
    SurfaceBlitter() = default;
    SurfaceBlitter(const SurfaceBlitter&) = delete;
    SurfaceBlitter& operator=(const SurfaceBlitter&) = delete;
    ~SurfaceBlitter();  // destination codec first, then source

    // Writes the destination region's dither word and nothing else of either region. The
    // destination memory must stay locked until it returns.
    HRESULT Blit(PixelRegion* destinationRegion, const PixelRegion* sourceRegion,
                 uint32_t filterWord);

    // The strategies, in chain order (CopyBlocks serves CopySameFormat).
    HRESULT CopySameFormat();
    HRESULT CopyBlocks();
    HRESULT ConvertSameSize();
    HRESULT CopyUnfiltered();
    HRESULT ResamplePoint();
    HRESULT BoxReduce2D();
    HRESULT BoxReduce3D();
    HRESULT ResampleLinear2D();
    HRESULT ResampleLinear3D();
    HRESULT ResampleTriangle2D();
    HRESULT ResampleTriangle3D();

    std::unique_ptr<PixelCodec> source;
    std::unique_ptr<PixelCodec> destination;
    uint32_t filter = 0;
    // Whether the strategies may choose fast forms of their loops: not when plainLoops is set,
    // nor under a processor-feature mask without CPU_FAST_LOOPS. Each strategy asks once.
    bool AllowsFastForms() const;

    // Tests: the strategies run their plain loops only, never a fast form beside them.
    bool plainLoops = false;
};
