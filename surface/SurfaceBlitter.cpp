// surface/SurfaceBlitter.cpp
// SurfaceBlitter::Blit: checks the filter word, makes the two codecs and walks the chain of ten
// strategies. The strategies live beside it, one file per family (copies and same-size, point
// and box, linear and triangle).
#include "surface/SurfaceBlitter.h"

#include "pixel/CpuFeatures.h"
#include "pixel/FilterWord.h"

namespace {

using Strategy = HRESULT (SurfaceBlitter::*)();

// Cheapest first: byte copies, one pass through one float row, then the filters.
constexpr Strategy STRATEGY_CHAIN[] = {
    &SurfaceBlitter::CopySameFormat,     &SurfaceBlitter::ConvertSameSize,
    &SurfaceBlitter::CopyUnfiltered,     &SurfaceBlitter::ResamplePoint,
    &SurfaceBlitter::BoxReduce2D,        &SurfaceBlitter::BoxReduce3D,
    &SurfaceBlitter::ResampleLinear2D,   &SurfaceBlitter::ResampleLinear3D,
    &SurfaceBlitter::ResampleTriangle2D, &SurfaceBlitter::ResampleTriangle3D,
};

}  // namespace

bool SurfaceBlitter::AllowsFastForms() const {
    return !plainLoops && HasCpuFeature(CPU_FAST_LOOPS);
}

SurfaceBlitter::~SurfaceBlitter() {
    destination.reset();
    source.reset();
}

// Needs both regions to describe memory that holds their boxes; the destination stays locked
// until this returns, because buffering codecs write their last rows when they are deleted.
HRESULT SurfaceBlitter::Blit(PixelRegion* destinationRegion, const PixelRegion* sourceRegion,
                             uint32_t filterWord) {
    destination.reset();
    source.reset();
    filter = filterWord;
    if (!destinationRegion || !sourceRegion) return D3DERR_INVALIDCALL;
    if (!IsValidFilterWord(filterWord)) return D3DERR_INVALIDCALL;

    destinationRegion->dither = filterWord & FILTER_DITHER;

    HRESULT result = E_FAIL;
    destination.reset(CreatePixelCodec(*destinationRegion));
    if (destination) source.reset(CreatePixelCodec(*sourceRegion));
    if (destination && source && (!destination->HasBuffers() || !source->HasBuffers())) {
        // A codec without its row cache would leave the destination as it was and still let a
        // strategy report success.
        result = E_OUTOFMEMORY;
    } else if (destination && source && destination->codecClass == source->codecClass) {
        for (Strategy strategy : STRATEGY_CHAIN) {
            // A declining strategy moves the chain on; its code is not passed on. Memory running
            // out is no reason to pick another filter: it ends the conversion.
            const HRESULT tried = (this->*strategy)();
            if (tried == S_OK || tried == E_OUTOFMEMORY) {
                result = tried;
                break;
            }
        }
    }

    destination.reset();
    source.reset();
    return result;
}
