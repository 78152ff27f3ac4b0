// gfx/soft/Sample.cpp
// Texel decoding, point sampling with wrapping, the colour operation and the per-pixel loop.
#include "gfx/soft/Sample.h"

#include <cmath>
#include <cstring>

namespace soft {

namespace {

uint32_t Widen(uint32_t value, uint32_t bits) {
    // Repeating the top bits maps 0 to 0 and the largest value to 255.
    uint32_t v = value << (8 - bits);
    // With 5 bits, 19 is first shifted to 152; 152 >> 5 is 4, and the two together give 156.
    // Widths of 4 to 7 bits need one pass, narrower ones more, and 8 bits none.
    for (uint32_t filled = bits; filled < 8; filled += bits) v |= v >> bits;
    return v & 0xFF;
}

uint32_t Read16(const uint8_t* p) {
    uint16_t v;
    // Copying the bytes avoids a misaligned read, which a cast pointer could cause.
    std::memcpy(&v, p, 2);
    return v;
}

// Each format comes out as 0xAARRGGBB, the layout the diffuse colour is packed in too, so the
// colour operation can treat both alike. p must have as many readable bytes as BytesPerTexel gives
// for the format.
uint32_t DecodeTexel(D3DFORMAT format, const uint8_t* p) {
    switch (format) {
        case D3DFMT_A8R8G8B8: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case D3DFMT_X8R8G8B8: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v | 0xFF000000u;
        }
        case D3DFMT_R5G6B5: {
            const uint32_t v = Read16(p);
            return 0xFF000000u | Widen(v >> 11 & 31, 5) << 16 | Widen(v >> 5 & 63, 6) << 8 |
                   Widen(v & 31, 5);
        }
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            const uint32_t v = Read16(p);
            // The top bit counts only for A1R5G5B5, where it means alpha 0 or 255; in X1R5G5B5 it
            // is ignored and the texel is opaque.
            const uint32_t a = format == D3DFMT_X1R5G5B5 || (v >> 15) ? 0xFFu : 0u;
            return a << 24 | Widen(v >> 10 & 31, 5) << 16 | Widen(v >> 5 & 31, 5) << 8 |
                   Widen(v & 31, 5);
        }
        case D3DFMT_A4R4G4B4: {
            const uint32_t v = Read16(p);
            return Widen(v >> 12 & 15, 4) << 24 | Widen(v >> 8 & 15, 4) << 16 |
                   Widen(v >> 4 & 15, 4) << 8 | Widen(v & 15, 4);
        }
        default:
            return 0xFFFFFFFFu;
    }
}

// Holds for the sampled formats only: whatever isn't one of the two 32-bit formats is taken to be
// 16 bits wide.
uint32_t BytesPerTexel(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
}

// floor(frac(c) x size), always inside [0, size).
uint32_t WrapCoordinate(double d, uint32_t size) {
    // Infinities and NaN have no fraction, and converting NaN to an integer is undefined, so they
    // take texel 0.
    if (!std::isfinite(d)) return 0;
    // Subtracting the floor wraps negative coordinates as well: -0.25 has floor -1 and fraction
    // 0.75, which is texel 6 of 8.
    const double fraction = d - std::floor(d);
    uint32_t i = uint32_t(fraction * size);
    // A tiny negative coordinate such as -1e-20 has floor -1, and the difference rounds to exactly
    // 1.0. The index would then be size, one past the end, so it is held to the last texel.
    return i < size ? i : size - 1;
}

uint32_t Modulate8(uint32_t a, uint32_t b) {
    // The 128 is the rounding half. For 255 x 255, p is 65153, p >> 8 is 254, and their sum 65407
    // >> 8 gives 255, so full times full stays full.
    const uint32_t p = a * b + 128;
    return (p + (p >> 8)) >> 8;  // round(a x b / 255), exact for 8-bit operands
}

uint32_t ModulateColors(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        r |= Modulate8(a >> shift & 0xFF, b >> shift & 0xFF) << shift;
    }
    return r;
}

constexpr DWORD ARG_SELECT_MASK = 0x0F;

// Bits above the selector mask have no effect here, and every selector other than D3DTA_TEXTURE
// yields the diffuse colour. CombinationOf makes the same choice for the fast loops, so the two
// must change together.
uint32_t SelectArgument(DWORD arg, uint32_t texel, uint32_t diffuse) {
    return (arg & ARG_SELECT_MASK) == D3DTA_TEXTURE ? texel : diffuse;
}

uint32_t ChannelFromAttribute(double value) {
    // Colours were 0 to 255 at the vertices; round and keep inside.
    const double v = value + 0.5;
    // Written as a negation so that NaN, which fails every comparison, also ends at 0 and doesn't
    // reach the integer conversion.
    if (!(v >= 0.0)) return 0;
    if (v >= 255.0) return 255;
    return uint32_t(v);
}

}  // namespace

// This list, the cases of DecodeTexel and the widths in BytesPerTexel have to agree: a format
// added here alone would be read as 16 bits and decoded as white.
bool IsSampledFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
            return true;
        default:
            return false;
    }
}

uint32_t SampleTexel(const TextureView& texture, double u, double v) {
    // White is the neutral value for modulation, since 255 times a channel gives the channel back,
    // so drawing with no texture bound shows the plain diffuse colour.
    if (!texture.bits || !IsSampledFormat(texture.format)) return 0xFFFFFFFFu;
    const uint32_t x = WrapCoordinate(u, texture.width);
    const uint32_t y = WrapCoordinate(v, texture.height);
    const uint8_t* p =
        texture.bits + size_t(y) * texture.pitch + size_t(x) * BytesPerTexel(texture.format);
    return DecodeTexel(texture.format, p);
}

// An operation other than the three named ones is carried out as a modulation.
uint32_t CombineColors(const ColorStage& stage, uint32_t texel, uint32_t diffuse) {
    const uint32_t a = SelectArgument(stage.arg1, texel, diffuse);
    const uint32_t b = SelectArgument(stage.arg2, texel, diffuse);
    switch (stage.op) {
        case D3DTOP_DISABLE:
            return diffuse;
        case D3DTOP_SELECTARG1:
            return a;
        case D3DTOP_SELECTARG2:
            return b;
        default:
            return ModulateColors(a, b);
    }
}

// The reference loop: it interpolates all attributes for each pixel and goes through the general
// sampling and combining functions. DrawSpanFast has to write the same pixels, so a change to the
// arithmetic here, even to its order, belongs there too.
void DrawSpanPlain(const PixelStage& pixels, const AttributePlanes& planes, const Span& span) {
    // Planes are evaluated at the pixel's centre, hence the half. The y part is the same for the
    // whole span and is added once, into rowBase.
    const double cy = double(span.y) + 0.5 - planes.originY;
    double rowBase[ATTR_COUNT];
    for (uint32_t i = 0; i < ATTR_COUNT; ++i) rowBase[i] = planes.base[i] + planes.ddy[i] * cy;
    for (uint32_t x = span.xBegin; x < span.xEnd; ++x) {
        const double cx = double(x) + 0.5 - planes.originX;
        double a[ATTR_COUNT];
        for (uint32_t i = 0; i < ATTR_COUNT; ++i) a[i] = rowBase[i] + planes.ddx[i] * cx;
        // Attributes were divided by w at the vertices: dividing by the interpolated 1/w gives
        // their perspective-correct values.
        const double w = 1.0 / a[ATTR_INV_W];
        const uint32_t diffuse = ChannelFromAttribute(a[ATTR_ALPHA] * w) << 24 |
                                 ChannelFromAttribute(a[ATTR_RED] * w) << 16 |
                                 ChannelFromAttribute(a[ATTR_GREEN] * w) << 8 |
                                 ChannelFromAttribute(a[ATTR_BLUE] * w);
        // Halfway on screen between a vertex with w 1, u 0 and one with w 3, u 1, the interpolated
        // 1/w is 2/3 and u/w is 1/6. Their quotient is u = 0.25, where interpolating u directly
        // would give 0.5.
        const uint32_t texel = SampleTexel(pixels.texture, a[ATTR_U] * w, a[ATTR_V] * w);
        WriteTargetPixel(pixels.target, x, span.y, CombineColors(pixels.stage, texel, diffuse));
    }
}

namespace {

// How the fast loops read texels: none bound (opaque white), the two 32-bit formats directly,
// or any other sampled format through DecodeTexel.
enum TexelKind : uint32_t {
    TEXELS_WHITE = 0,
    TEXELS_XRGB = 1,
    TEXELS_ARGB = 2,
    TEXELS_DECODED = 3,
    TEXEL_KIND_COUNT = 4,
};

// What the colour operation comes to once its arguments are resolved.
enum Combination : uint32_t {
    GIVE_DIFFUSE = 0,
    GIVE_TEXEL = 1,
    MODULATE_TEXEL_DIFFUSE = 2,
    MODULATE_TEXEL_TEXEL = 3,
    MODULATE_DIFFUSE_DIFFUSE = 4,
    COMBINATION_COUNT = 5,
};

// Folds the operation and its two arguments into one value, so that the fast loops needn't look at
// the stage for each pixel. Its cases mirror CombineColors, with modulation again as the default.
Combination CombinationOf(const ColorStage& stage) {
    const bool texture1 = (stage.arg1 & ARG_SELECT_MASK) == D3DTA_TEXTURE;
    const bool texture2 = (stage.arg2 & ARG_SELECT_MASK) == D3DTA_TEXTURE;
    switch (stage.op) {
        case D3DTOP_DISABLE:
            return GIVE_DIFFUSE;
        case D3DTOP_SELECTARG1:
            return texture1 ? GIVE_TEXEL : GIVE_DIFFUSE;
        case D3DTOP_SELECTARG2:
            return texture2 ? GIVE_TEXEL : GIVE_DIFFUSE;
        default:
            // Each channel's product is the same either way round.
            if (texture1 && texture2) return MODULATE_TEXEL_TEXEL;
            if (!texture1 && !texture2) return MODULATE_DIFFUSE_DIFFUSE;
            return MODULATE_TEXEL_DIFFUSE;
    }
}

// The first test is the one SampleTexel makes, so both loops show white for the same textures.
// FetchTexel relies on it: past this point a kind other than TEXELS_WHITE means bits is not null
// and the format can be decoded.
TexelKind TexelKindOf(const TextureView& texture) {
    if (!texture.bits || !IsSampledFormat(texture.format)) return TEXELS_WHITE;
    if (texture.format == D3DFMT_X8R8G8B8) return TEXELS_XRGB;
    if (texture.format == D3DFMT_A8R8G8B8) return TEXELS_ARGB;
    return TEXELS_DECODED;
}

// floor(d) for finite d, without a call: truncation, one lower when that went up. Values of
// 2^52 and beyond are integers already.
inline double FloorFinite(double d) {
    // The limit also keeps the conversion below within int64_t, as a double too large for it would
    // be undefined behaviour.
    if (!(std::fabs(d) < 4503599627370496.0)) return d;
    double t = double(int64_t(d));
    // Truncation goes towards zero: -1.25 becomes -1, which is above it, and is lowered to -2,
    // while 1.75 becomes 1 and stays.
    if (t > d) t -= 1.0;
    return t;
}

// WrapCoordinate with the floor above; the same texel for every input (a fraction of -0 rather
// than +0 still truncates to 0).
inline uint32_t WrapCoordinateFast(double d, uint32_t size) {
    // Must come before FloorFinite, which hands infinities and NaN straight back.
    if (!std::isfinite(d)) return 0;
    const double fraction = d - FloorFinite(d);
    uint32_t i = uint32_t(fraction * size);
    return i < size ? i : size - 1;
}

// ModulateColors of the red, green and blue channels; alpha comes out 0.
inline uint32_t ModulateRgb(uint32_t a, uint32_t b) {
    return Modulate8(a >> 16 & 0xFF, b >> 16 & 0xFF) << 16 |
           Modulate8(a >> 8 & 0xFF, b >> 8 & 0xFF) << 8 | Modulate8(a & 0xFF, b & 0xFF);
}

// KIND is fixed at compile time, so each instance holds just its own way of reading. The texture
// isn't checked here; KIND has to be what TexelKindOf returned for it.
template <TexelKind KIND>
inline uint32_t FetchTexel(const TextureView& texture, double u, double v) {
    if constexpr (KIND == TEXELS_WHITE) {
        return 0xFFFFFFFFu;
    } else {
        const uint32_t x = WrapCoordinateFast(u, texture.width);
        const uint32_t y = WrapCoordinateFast(v, texture.height);
        const uint8_t* row = texture.bits + size_t(y) * texture.pitch;
        if constexpr (KIND == TEXELS_DECODED) {
            return DecodeTexel(texture.format, row + size_t(x) * BytesPerTexel(texture.format));
        } else {
            uint32_t t;
            std::memcpy(&t, row + size_t(x) * 4, 4);
            return KIND == TEXELS_XRGB ? t | 0xFF000000u : t;
        }
    }
}

// One function for each mix of 4 texel kinds, 5 combinations and 2 target widths, 40 in all, so
// those choices cost nothing per pixel. The span isn't checked against the target: it must lie
// inside, as the rasteriser's spans do.
template <TexelKind KIND, Combination COMBINATION, bool WIDE_TARGET>
void DrawSpanFast(const PixelStage& pixels, const AttributePlanes& planes, const Span& span) {
    // These two let the loop leave out the interpolation and fetching of an input the combination
    // ignores; GIVE_DIFFUSE, for one, doesn't touch the texture even when one is bound.
    constexpr bool USES_TEXEL =
        COMBINATION != GIVE_DIFFUSE && COMBINATION != MODULATE_DIFFUSE_DIFFUSE;
    constexpr bool USES_DIFFUSE = COMBINATION != GIVE_TEXEL && COMBINATION != MODULATE_TEXEL_TEXEL;
    // Each attribute as the plain loop computes it: row base, then base + ddx x cx per pixel.
    const double cy = double(span.y) + 0.5 - planes.originY;
    double rowBase[ATTR_COUNT];
    // Kept to the same expression as in DrawSpanPlain, because regrouping the terms could round
    // differently and pick a neighbouring texel or colour step.
    for (uint32_t i = 0; i < ATTR_COUNT; ++i) rowBase[i] = planes.base[i] + planes.ddy[i] * cy;
    const TextureView& texture = pixels.texture;
    uint8_t* row = pixels.target.pixels + size_t(span.y) * pixels.target.pitchBytes;
    for (uint32_t x = span.xBegin; x < span.xEnd; ++x) {
        const double cx = double(x) + 0.5 - planes.originX;
        const double w = 1.0 / (rowBase[ATTR_INV_W] + planes.ddx[ATTR_INV_W] * cx);
        uint32_t texel = 0xFFFFFFFFu, diffuse = 0;
        // For TEXELS_WHITE the initial value of texel is already the answer, so no coordinates are
        // worked out.
        if constexpr (USES_TEXEL && KIND != TEXELS_WHITE) {
            const double u = rowBase[ATTR_U] + planes.ddx[ATTR_U] * cx;
            const double v = rowBase[ATTR_V] + planes.ddx[ATTR_V] * cx;
            texel = FetchTexel<KIND>(texture, u * w, v * w);
        }
        if constexpr (USES_DIFFUSE) {
            const double r = rowBase[ATTR_RED] + planes.ddx[ATTR_RED] * cx;
            const double g = rowBase[ATTR_GREEN] + planes.ddx[ATTR_GREEN] * cx;
            const double b = rowBase[ATTR_BLUE] + planes.ddx[ATTR_BLUE] * cx;
            diffuse = ChannelFromAttribute(r * w) << 16 | ChannelFromAttribute(g * w) << 8 |
                      ChannelFromAttribute(b * w);
        }
        // Neither target format keeps alpha, so the loop leaves it at 0 rather than computing
        // what would be dropped.
        uint32_t color;
        if constexpr (COMBINATION == GIVE_DIFFUSE) {
            color = diffuse;
        } else if constexpr (COMBINATION == GIVE_TEXEL) {
            color = texel;
        } else if constexpr (COMBINATION == MODULATE_TEXEL_DIFFUSE) {
            color = ModulateRgb(texel, diffuse);
        } else if constexpr (COMBINATION == MODULATE_TEXEL_TEXEL) {
            color = ModulateRgb(texel, texel);
        } else {
            color = ModulateRgb(diffuse, diffuse);
        }
        if constexpr (WIDE_TARGET) {
            // A texel can still carry alpha here, so the top byte is cleared. PresentTo hands this
            // format to the window unconverted and counts on 0x00RRGGBB.
            const uint32_t rgb = color & 0x00FFFFFFu;
            std::memcpy(row + size_t(x) * 4, &rgb, 4);
        } else {
            const uint16_t p = PackR5G6B5(color);
            std::memcpy(row + size_t(x) * 2, &p, 2);
        }
    }
}

// Together with the two functions below, turns values known only at run time into template
// arguments, one argument at a time.
template <TexelKind KIND, Combination COMBINATION>
PixelStage::SpanLoop ChooseTarget(bool wide) {
    return wide ? DrawSpanFast<KIND, COMBINATION, true> : DrawSpanFast<KIND, COMBINATION, false>;
}

template <TexelKind KIND>
PixelStage::SpanLoop ChooseCombination(Combination combination, bool wide) {
    switch (combination) {
        case GIVE_DIFFUSE:
            return ChooseTarget<KIND, GIVE_DIFFUSE>(wide);
        case GIVE_TEXEL:
            return ChooseTarget<KIND, GIVE_TEXEL>(wide);
        case MODULATE_TEXEL_DIFFUSE:
            return ChooseTarget<KIND, MODULATE_TEXEL_DIFFUSE>(wide);
        case MODULATE_TEXEL_TEXEL:
            return ChooseTarget<KIND, MODULATE_TEXEL_TEXEL>(wide);
        default:
            return ChooseTarget<KIND, MODULATE_DIFFUSE_DIFFUSE>(wide);
    }
}

PixelStage::SpanLoop ChooseSpanLoop(const TextureView& texture, const ColorStage& stage,
                                    const TargetView& target) {
    const Combination combination = CombinationOf(stage);
    // Any target format other than X8R8G8B8 gets the loop that writes 16-bit R5G6B5 pixels, so a
    // further target format would need a loop of its own.
    const bool wide = target.format == D3DFMT_X8R8G8B8;
    switch (TexelKindOf(texture)) {
        case TEXELS_WHITE:
            return ChooseCombination<TEXELS_WHITE>(combination, wide);
        case TEXELS_XRGB:
            return ChooseCombination<TEXELS_XRGB>(combination, wide);
        case TEXELS_ARGB:
            return ChooseCombination<TEXELS_ARGB>(combination, wide);
        default:
            return ChooseCombination<TEXELS_DECODED>(combination, wide);
    }
}

}  // namespace

// The loop is picked once, for the texture format, stage and target format given here. A draw with
// other state needs a new PixelStage, as the chosen fast loop would go on applying the old
// combination.
PixelStage::PixelStage(const TextureView& texture, const ColorStage& stage,
                       const TargetView& target, bool plain)
    : texture(texture),
      stage(stage),
      target(target),
      loop(plain ? DrawSpanPlain : ChooseSpanLoop(texture, stage, target)) {}

// Called once per row of a triangle, so the indirect call is paid per span and not per pixel.
void PixelStage::DrawSpan(const AttributePlanes& planes, const Span& span) {
    loop(*this, planes, span);
}

}  // namespace soft
