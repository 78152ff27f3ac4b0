// pixel/YuvCodec.cpp
// The one-row cache of the 4:2:2 codecs and the BT.601 studio-range conversions, every operation
// in single precision in the order written. A pair's chroma is taken from its first pixel.
#include "pixel/YuvCodec.h"

#include <bit>
#include <new>

#include "pixel/CodecRows.h"

namespace {

// To Y, Cb, Cr from R, G, B in [0, 1].
constexpr float Y_R = std::bit_cast<float>(0x4282F646u);   // 65.481
constexpr float Y_G = std::bit_cast<float>(0x43008D91u);   // 128.553
constexpr float Y_B = std::bit_cast<float>(0x41C7BA5Eu);   // 24.966
constexpr float CB_B = std::bit_cast<float>(0x42E00000u);  // 112
constexpr float CB_G = std::bit_cast<float>(0x429467F0u);  // 74.203
constexpr float CB_R = std::bit_cast<float>(0x42173021u);  // 37.797
constexpr float CR_R = std::bit_cast<float>(0x42E00000u);  // 112
constexpr float CR_G = std::bit_cast<float>(0x42BB926Fu);  // 93.786
constexpr float CR_B = std::bit_cast<float>(0x4191B646u);  // 18.214
// From Y, U, V bytes.
constexpr float K_Y = std::bit_cast<float>(0x3B95A025u);  // 0.00456621
constexpr float R_V = std::bit_cast<float>(0x3BCD17B6u);  // 0.00625893
constexpr float G_U = std::bit_cast<float>(0x3AC95E58u);  // 0.00153632
constexpr float G_V = std::bit_cast<float>(0x3B50EF9Cu);  // 0.00318811
constexpr float B_U = std::bit_cast<float>(0x3C019BECu);  // 0.00791071

inline float LimitToUnit(float v) {
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

inline uint32_t LimitToByte(int64_t v) {
    if (v < 0) return 0;
    if (v > 255) return 255;
    return uint32_t(v);
}

ColorF ColorFromYuv(uint32_t y, uint32_t u, uint32_t v) {
    const float luma = K_Y * float(int32_t(y) - 16);
    const float cb = float(int32_t(u) - 128);
    const float cr = float(int32_t(v) - 128);
    const float rv = R_V * cr;
    const float gu = G_U * cb;
    const float gv = G_V * cr;
    const float bu = B_U * cb;
    const float r = luma + rv;
    const float g0 = luma - gu;
    const float g = g0 - gv;
    const float b = luma + bu;
    return {LimitToUnit(r), LimitToUnit(g), LimitToUnit(b), 1.0f};
}

// Sum + 0.5 rounded to single precision and truncated toward zero, then offset and limited
// (the offset is added in 64 bits, so that no sum makes the addition overflow).
inline uint32_t QuantizeYuv(float sum, int32_t offset) {
    return LimitToByte(int64_t(TruncateToInt(sum + 0.5f)) + offset);
}

float LumaOf(const ColorF& c) {
    const float r = Y_R * c.r;
    const float g = Y_G * c.g;
    const float b = Y_B * c.b;
    const float rg = r + g;
    return rg + b;
}

}  // namespace

YuvCodec::YuvCodec(const PixelRegion& region)
    : PixelCodec(region, 0, CODEC_CLASS_COLOR),
      CachedRows(CachedRowsOver(box.Left & ~1u, (box.Right + 1) & ~1u, 0)),
      lumaShift(LayoutOf(region.format).r.shift),
      chromaShift(LayoutOf(region.format).g.shift) {
    // A right edge that wraps when rounded up is outside any surface; the codec stays inert.
    if (alignedRight < box.Right || box.Right < box.Left) {
        alignedRight = alignedLeft;
        alignedWidth = 0;
        return;
    }
    // Zero-filled, so that no output can ever depend on indeterminate values.
    rowBuffer = new (std::nothrow) ColorF[alignedWidth]();
    buffersValid = rowBuffer != nullptr;
}

YuvCodec::~YuvCodec() {
    WriteBackRow();
    delete[] rowBuffer;
}

void YuvCodec::DecodeRow(uint32_t y, uint32_t z, ColorF* out) {
    if (FAILED(LoadRow(y + box.Top, z + box.Front, true))) return;
    const ColorF* cached = rowBuffer + (box.Left - alignedLeft);
    for (uint32_t x = 0; x < width; ++x) out[x] = cached[x];
    ApplyColorKey(out);
}

void YuvCodec::EncodeRow(uint32_t y, uint32_t z, const ColorF* in) {
    // A box edge inside a pair needs the partner pixel outside the box, so the row is read first.
    if (FAILED(LoadRow(y + box.Top, z + box.Front, alignedWidth != width))) return;
    ColorF* cached = rowBuffer + (box.Left - alignedLeft);
    for (uint32_t x = 0; x < width; ++x) cached[x] = in[x];
    dirty = 1;
}

uint8_t* YuvCodec::PairRowAddress(uint32_t row, uint32_t slice) const {
    return pixels + size_t(slice) * slicePitch + size_t(row) * rowPitch + size_t(alignedLeft) * 2;
}

// Makes (row, slice) the cached row, writing back the previous one first. Without read the
// buffer keeps its old contents, which the caller overwrites entirely.
HRESULT YuvCodec::LoadRow(uint32_t row, uint32_t slice, bool read) {
    if (!buffersValid) return E_OUTOFMEMORY;
    if (cachedRowBegin <= row && row < cachedRowEnd && cachedSliceBegin <= slice &&
        slice < cachedSliceEnd) {
        return S_OK;
    }
    WriteBackRow();
    cachedRowBegin = row;
    cachedRowEnd = row + 1;
    cachedSliceBegin = slice;
    cachedSliceEnd = slice + 1;
    if (!read) return S_OK;

    const uint8_t* p = PairRowAddress(row, slice);
    for (uint32_t i = 0; i < alignedWidth; i += 2, p += 4) {
        const uint32_t word0 = LoadUnit<2>(p);
        const uint32_t word1 = LoadUnit<2>(p + 2);
        const uint32_t y0 = (word0 >> lumaShift) & 255;
        const uint32_t u = (word0 >> chromaShift) & 255;
        const uint32_t y1 = (word1 >> lumaShift) & 255;
        const uint32_t v = (word1 >> chromaShift) & 255;
        rowBuffer[i] = ColorFromYuv(y0, u, v);
        rowBuffer[i + 1] = ColorFromYuv(y1, u, v);
    }
    return S_OK;
}

// Stores the cached row when it holds written pixels. The second pixel of a pair gives only its
// Y; its colour difference is dropped, not averaged.
void YuvCodec::WriteBackRow() {
    if (!dirty || !buffersValid) return;
    uint8_t* p = PairRowAddress(cachedRowBegin, cachedSliceBegin);
    for (uint32_t i = 0; i < alignedWidth; i += 2, p += 4) {
        const ColorF& p0 = rowBuffer[i];
        const ColorF& p1 = rowBuffer[i + 1];
        const float cbB = CB_B * p0.b;
        const float cbG = CB_G * p0.g;
        const float cbR = CB_R * p0.r;
        const float cb0 = cbB - cbG;
        const float cb = cb0 - cbR;
        const float crR = CR_R * p0.r;
        const float crG = CR_G * p0.g;
        const float crB = CR_B * p0.b;
        const float cr0 = crR - crG;
        const float cr = cr0 - crB;
        const uint32_t y0 = QuantizeYuv(LumaOf(p0), 16);
        const uint32_t y1 = QuantizeYuv(LumaOf(p1), 16);
        const uint32_t u = QuantizeYuv(cb, 128);
        const uint32_t v = QuantizeYuv(cr, 128);
        StoreUnit<2>(p, (y0 << lumaShift) | (u << chromaShift));
        StoreUnit<2>(p + 2, (y1 << lumaShift) | (v << chromaShift));
    }
    dirty = 0;
}
