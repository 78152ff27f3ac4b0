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
    for (uint32_t filled = bits; filled < 8; filled += bits) v |= v >> bits;
    return v & 0xFF;
}

uint32_t Read16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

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

uint32_t BytesPerTexel(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
}

// floor(frac(c) x size), always inside [0, size).
uint32_t WrapCoordinate(double d, uint32_t size) {
    if (!std::isfinite(d)) return 0;
    const double fraction = d - std::floor(d);
    uint32_t i = uint32_t(fraction * size);
    return i < size ? i : size - 1;
}

uint32_t Modulate8(uint32_t a, uint32_t b) {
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

uint32_t SelectArgument(DWORD arg, uint32_t texel, uint32_t diffuse) {
    return (arg & ARG_SELECT_MASK) == D3DTA_TEXTURE ? texel : diffuse;
}

uint32_t ChannelFromAttribute(double value) {
    // Colours were 0 to 255 at the vertices; round and keep inside.
    const double v = value + 0.5;
    if (!(v >= 0.0)) return 0;
    if (v >= 255.0) return 255;
    return uint32_t(v);
}

}  // namespace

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
    if (!texture.bits || !IsSampledFormat(texture.format)) return 0xFFFFFFFFu;
    const uint32_t x = WrapCoordinate(u, texture.width);
    const uint32_t y = WrapCoordinate(v, texture.height);
    const uint8_t* p =
        texture.bits + size_t(y) * texture.pitch + size_t(x) * BytesPerTexel(texture.format);
    return DecodeTexel(texture.format, p);
}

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

void PixelStage::DrawSpan(const AttributePlanes& planes, const Span& span) {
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
        const uint32_t texel = SampleTexel(texture, a[ATTR_U] * w, a[ATTR_V] * w);
        WriteTargetPixel(target, x, span.y, CombineColors(stage, texel, diffuse));
    }
}

}  // namespace soft
