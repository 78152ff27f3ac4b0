// gfx/soft/Sample.h
// The third drawing stage: for each pixel of a span, perspective-correct texture coordinates and
// colour from the attribute planes, a point sample of level 0 with wrapping, the stage-0 colour
// operation, and the write into the target (Target.h packs it).
#pragma once

#include <cstdint>

#include "gfx/soft/Rasterise.h"
#include "gfx/soft/Target.h"

namespace soft {

// Level 0 of the bound texture, or no texture (bits null).
struct TextureView {
    D3DFORMAT format;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    const uint8_t* bits;
};

// The formats the rasteriser decodes; any other stored format samples as opaque white.
bool IsSampledFormat(D3DFORMAT format);

// The texel under (u, v), wrapped into [0, 1), as 0xAARRGGBB. Point sampling: texel
// floor(frac(u) x width); non-finite coordinates sample texel 0.
uint32_t SampleTexel(const TextureView& texture, double u, double v);

// The stage-0 colour operation: D3DTOP_DISABLE gives the diffuse colour; SELECTARG1, SELECTARG2
// and MODULATE combine the arguments (D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, which is the
// diffuse colour at stage 0); any other operation modulates. Without a texture the texture
// argument is opaque white, so untextured triangles show their diffuse colour.
struct ColorStage {
    DWORD op;
    DWORD arg1;
    DWORD arg2;
};

// Both 0xAARRGGBB; each channel of a modulation is round(a x b / 255).
uint32_t CombineColors(const ColorStage& stage, uint32_t texel, uint32_t diffuse);

// The pixel stage the rasteriser feeds. It picks, once, a loop specialised for the texture's
// format, the colour operation and the target's format, which computes only the attributes the
// operation uses; the plain loop (every attribute, SampleTexel, CombineColors, WriteTargetPixel
// per pixel) is the reference it matches byte for byte, and runs when plain is true.
class PixelStage final : public SpanSink {
public:
    PixelStage(const TextureView& texture, const ColorStage& stage, const TargetView& target,
               bool plain = false);
    void DrawSpan(const AttributePlanes& planes, const Span& span) override;

    using SpanLoop = void (*)(const PixelStage& stage, const AttributePlanes& planes,
                              const Span& span);
    TextureView texture;
    ColorStage stage;
    TargetView target;

private:
    SpanLoop loop;
};

// The reference loop behind PixelStage.
void DrawSpanPlain(const PixelStage& stage, const AttributePlanes& planes, const Span& span);

}  // namespace soft
