// surface/NarrowPack.cpp
// The narrow-packing form of ConvertSameSize: the plan derived from the codecs themselves
// (synthetic pictures in which one source byte takes every value at every threshold cell,
// decoded and encoded by the real rows), the fitted formulas, the table loop and the AVX2 rows.
#include "surface/NarrowPack.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "pixel/CodecRows.h"
#include "pixel/CpuFeatures.h"
#include "pixel/LuminanceRows.h"
#include "pixel/PackedLayouts.h"
#include "surface/SameSizeTables.h"

#include "pixel/VectorIntrinsics.h"

namespace {

// Luminance shares one field among red, green and blue: from a source that has none of them the
// field is a constant, which the plan covers; from any other source it depends on three bytes.
constexpr const PackedLayout &NARROW_L8 = LAYOUT_L8, &NARROW_A8L8 = LAYOUT_A8L8,
                             &NARROW_A4L4 = LAYOUT_A4L4;

const PackedLayout* DestinationLayout(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R5G6B5:
            return &LAYOUT_R5G6B5;
        case D3DFMT_X1R5G5B5:
            return &LAYOUT_X1R5G5B5;
        case D3DFMT_A1R5G5B5:
            return &LAYOUT_A1R5G5B5;
        case D3DFMT_A4R4G4B4:
            return &LAYOUT_A4R4G4B4;
        case D3DFMT_X4R4G4B4:
            return &LAYOUT_X4R4G4B4;
        case D3DFMT_A8R3G3B2:
            return &LAYOUT_A8R3G3B2;
        case D3DFMT_R3G3B2:
            return &LAYOUT_R3G3B2;
        case D3DFMT_L8:
            return &NARROW_L8;
        case D3DFMT_A8L8:
            return &NARROW_A8L8;
        case D3DFMT_A4L4:
            return &NARROW_A4L4;
        default:
            return nullptr;
    }
}

uint16_t FieldMask(Field field) {
    return uint16_t(((1u << field.bits) - 1) << field.shift);
}

uint32_t CellOf(uint32_t x, uint32_t y) {
    return (y & 3) * 4 + (x & 3);
}

bool IsLuminance(const PackedLayout* layout) {
    return layout == &NARROW_L8 || layout == &NARROW_A8L8 || layout == &NARROW_A4L4;
}

// The decoded channel of a whole byte, as the source's decoder computes it.
float DecodedByte(uint32_t v) {
    return float(v) * RECIP_255;
}

int32_t LuminanceLevel(const NarrowLuminance& l, const uint8_t* pixel, uint32_t cell) {
    const ColorF c = {DecodedByte(pixel[l.from[0]]), DecodedByte(pixel[l.from[1]]),
                      DecodedByte(pixel[l.from[2]]), 0.0f};
    return QuantizeLuminance(c, l.scale, l.threshold[cell]);
}

// The codecs over the synthetic pictures: a decoder without colour key and the destination's
// encoder with its thresholds.
class SyntheticRun {
public:
    bool Init(const PixelCodec& source, const PixelCodec& destination, uint32_t sb, uint32_t db) {
        sb_ = sb;
        db_ = db;
        sourceBytes_.reset(new (std::nothrow) uint8_t[SYNTHETIC_PIXELS * sb]);
        destinationBytes_.reset(new (std::nothrow) uint8_t[SYNTHETIC_PIXELS * db]());
        row_.reset(new (std::nothrow) ColorF[SYNTHETIC_WIDTH]);
        if (!sourceBytes_ || !destinationBytes_ || !row_) return false;
        decoder_.reset(CreatePixelCodec(SyntheticRegion(sourceBytes_.get(), source.format, sb)));
        encoder_.reset(
            CreatePixelCodec(SyntheticRegion(destinationBytes_.get(), destination.format, db)));
        if (!decoder_ || !encoder_) return false;
        encoder_->thresholds = destination.thresholds;
        // With one threshold everywhere every row of the picture encodes alike: one is run.
        const float* t = destination.thresholds;
        rows_ = std::all_of(t, t + 32, [t](float v) { return v == t[0]; }) ? 1 : SYNTHETIC_HEIGHT;
        return true;
    }

    // Every source byte 0 but byte k (all bytes where k is -1), which holds value x / 4; the
    // destination units of the four rows.
    void Units(int32_t k, uint16_t* units) {
        uint8_t* p = sourceBytes_.get();
        for (uint32_t x = 0; x < SYNTHETIC_WIDTH; ++x) {
            const uint8_t value = uint8_t(x / 4);
            for (uint32_t b = 0; b < sb_; ++b) {
                *p++ = (k < 0 || uint32_t(k) == b) ? value : 0;
            }
        }
        const size_t rowBytes = size_t(SYNTHETIC_WIDTH) * sb_;
        for (uint32_t y = 1; y < rows_; ++y) {
            std::copy(sourceBytes_.get(), sourceBytes_.get() + rowBytes,
                      sourceBytes_.get() + y * rowBytes);
        }
        for (uint32_t y = 0; y < rows_; ++y) {
            decoder_->DecodeRow(y, 0, row_.get());
            encoder_->EncodeRow(y, 0, row_.get());
        }
        ReadUnits(units);
    }

    // How many rows of the picture are encoded: 1 where every threshold is the same, when the
    // units of the other rows are copies of the first.
    uint32_t Rows() const { return rows_; }

    // The first decoded row of the all-bytes picture left by Units(-1): value v at pixel 4v.
    const ColorF* DecodedRow() const { return row_.get(); }

    // Transparent black encoded in every cell.
    void BlackUnits(uint16_t* units) {
        for (uint32_t x = 0; x < SYNTHETIC_WIDTH; ++x) row_[x] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (uint32_t y = 0; y < rows_; ++y) encoder_->EncodeRow(y, 0, row_.get());
        ReadUnits(units);
    }

private:
    // The rows encoded, and the first repeated in those that were not.
    void ReadUnits(uint16_t* units) const {
        for (uint32_t i = 0; i < rows_ * SYNTHETIC_WIDTH; ++i) {
            const uint8_t* p = &destinationBytes_[i * db_];
            units[i] = uint16_t(db_ == 2 ? p[0] | p[1] << 8 : p[0]);
        }
        for (uint32_t y = rows_; y < SYNTHETIC_HEIGHT; ++y) {
            std::copy(units, units + SYNTHETIC_WIDTH, units + y * SYNTHETIC_WIDTH);
        }
    }

    uint32_t sb_ = 0, db_ = 0, rows_ = SYNTHETIC_HEIGHT;
    std::unique_ptr<uint8_t[]> sourceBytes_, destinationBytes_;
    std::unique_ptr<ColorF[]> row_;
    std::unique_ptr<PixelCodec> decoder_, encoder_;
};

// Multiplier and offset with ((hi16((v << 8) * m) + o) >> (16 - bits)) == level[v] for every
// byte v, the sum staying below 65536; searched outward from the multiplier of the exact slope.
bool FitLevels(const uint32_t level[256], uint32_t bits, uint16_t* multiplier, uint16_t* offset) {
    const uint32_t s = 16 - bits;
    const double ideal = double((1u << bits) - 1) * 256.0 * double(1u << s) / 255.0;
    for (int32_t d = 0; d < 256; ++d) {
        for (int32_t sign : {1, -1}) {
            const int64_t m = int64_t(ideal) + sign * d;
            if (m < 1 || m > 65535) continue;
            int64_t low = 0, high = 65535 - ((int64_t(255 << 8) * m) >> 16);
            for (uint32_t v = 0; v < 256 && low <= high; ++v) {
                const int64_t y = (int64_t(v << 8) * m) >> 16;
                low = std::max(low, (int64_t(level[v]) << s) - y);
                high = std::min(high, (int64_t(level[v] + 1) << s) - y - 1);
            }
            if (low <= high) {
                *multiplier = uint16_t(m);
                *offset = uint16_t(low);
                return true;
            }
        }
    }
    return false;
}

// Fitted level tables seen so far in one plan: with rounding every cell has the same table,
// and fields of equal width share theirs.
struct FitMemo {
    struct Entry {
        uint32_t bits;
        uint32_t level[256];
        uint16_t multiplier, offset;
    };
    Entry entries[64];
    uint32_t count = 0;
};

bool FitField(NarrowField* field, Field layout, FitMemo* memo) {
    field->drop = 16 - layout.bits - layout.shift;
    for (uint32_t cell = 0; cell < 16; ++cell) {
        uint32_t level[256];
        for (uint32_t v = 0; v < 256; ++v) level[v] = field->table[cell][v] >> layout.shift;
        const FitMemo::Entry* seen = nullptr;
        for (uint32_t i = 0; i < memo->count && !seen; ++i) {
            const FitMemo::Entry& e = memo->entries[i];
            if (e.bits == layout.bits && std::equal(level, level + 256, e.level)) seen = &e;
        }
        if (seen) {
            field->multiplier[cell] = seen->multiplier;
            field->offset[cell] = seen->offset;
            continue;
        }
        if (!FitLevels(level, layout.bits, &field->multiplier[cell], &field->offset[cell])) {
            return false;
        }
        if (memo->count < 64) {
            FitMemo::Entry& e = memo->entries[memo->count++];
            e.bits = layout.bits;
            std::copy(level, level + 256, e.level);
            e.multiplier = field->multiplier[cell];
            e.offset = field->offset[cell];
        }
    }
    return true;
}

// The bytes a pixel equal to the key holds, as decoded by the source codec; false when no pixel
// can equal the key (a lacking channel decodes to another value, or no byte decodes to it).
bool MatchKey(const PixelCodec& source, const PackedLayout& layout, const ColorF* decoded,
              NarrowPackPlan* plan) {
    const Field fields[4] = {layout.r, layout.g, layout.b, layout.a};
    const float key[4] = {source.colorKey.r, source.colorKey.g, source.colorKey.b,
                          source.colorKey.a};
    plan->keyCount = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        const auto channel = [&](uint32_t v) {
            const ColorF& p = decoded[v * 4];
            return c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a;
        };
        if (fields[c].bits == 0) {
            if (channel(0) != key[c]) return false;
            continue;
        }
        uint32_t v = 0;
        while (v < 256 && channel(v) != key[c]) ++v;
        if (v == 256) return false;
        plan->keyFrom[plan->keyCount] = fields[c].shift / 8;
        plan->keyByte[plan->keyCount] = uint8_t(v);
        ++plan->keyCount;
    }
    return true;
}

// The level's two assumptions, checked on the grey ramp: the source decodes every byte of red,
// green and blue as DecodedByte does, and the encoder stores QuantizeLuminance's level.
bool LuminanceMatches(const NarrowPackPlan& plan, SyntheticRun* run, uint16_t* units) {
    run->Units(-1, units);
    const ColorF* decoded = run->DecodedRow();
    for (uint32_t v = 0; v < 256; ++v) {
        const ColorF& c = decoded[v * 4];
        if (c.r != DecodedByte(v) || c.g != DecodedByte(v) || c.b != DecodedByte(v)) return false;
    }
    const uint32_t levelMask = plan.luminance.scale == 255.0 ? 0xFF : 0x0F;
    for (uint32_t y = 0; y < SYNTHETIC_HEIGHT; ++y) {
        for (uint32_t x = 0; x < SYNTHETIC_WIDTH; ++x) {
            const uint8_t grey[4] = {uint8_t(x / 4), uint8_t(x / 4), uint8_t(x / 4),
                                     uint8_t(x / 4)};
            const uint32_t level = uint32_t(LuminanceLevel(plan.luminance, grey, CellOf(x, y)));
            if ((units[y * SYNTHETIC_WIDTH + x] & levelMask) != (level & levelMask)) return false;
        }
    }
    return true;
}

#if defined(__x86_64__) || defined(__i386__)

// The row's four cells of a per-cell table, repeated over the sixteen lanes.
__attribute__((target("avx2"))) __m256i PerCell(const uint16_t* values, uint32_t rowCell,
                                                uint32_t z) {
    uint64_t four = 0;
    for (uint32_t lane = 0; lane < 4; ++lane) {
        four |= uint64_t(values[rowCell + ((lane + z) & 3)]) << (16 * lane);
    }
    return _mm256_set1_epi64x(int64_t(four));
}

// Four pixels at p in the low half and the four at p + 4 * sb in the high half.
__attribute__((target("avx2"))) __m256i LoadHalves(const uint8_t* p, uint32_t sb) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * sb)), 1);
}

// What a row's steps share: for source byte k, whether a field uses it and that field's lanes;
// the constant and keyed units; the key's bytes (don't-care lanes all ones where the source has
// no byte k).
struct RowLanes {
    __m256i transpose;
    uint32_t used;  // bit k: a field is made from source byte k
    __m256i multiplier[4], offset[4], mask[4];
    __m128i drop[4];
    __m256i constant, keyed;
    __m256i keyValue[4], keyIgnored[4];
};

__attribute__((target("avx2"))) void MakeRowLanes(const NarrowPackPlan& plan, uint32_t y,
                                                  uint32_t z, RowLanes* lanes) {
    const uint32_t sb = plan.sourceBytes, rowCell = (y & 3) * 4;
    // Byte k of pixel i of each half to byte 4k + i, so the half holds four groups of one byte.
    alignas(16) int8_t transpose[16];
    for (uint32_t k = 0; k < 4; ++k) {
        for (uint32_t i = 0; i < 4; ++i) transpose[4 * k + i] = k < sb ? int8_t(i * sb + k) : -128;
    }
    lanes->transpose =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(transpose)));
    lanes->used = 0;
    for (uint32_t f = 0; f < plan.fieldCount; ++f) {
        const NarrowField& field = plan.fields[f];
        const uint32_t k = field.from;
        lanes->used |= 1u << k;
        lanes->multiplier[k] = PerCell(field.multiplier, rowCell, z);
        lanes->offset[k] = PerCell(field.offset, rowCell, z);
        lanes->mask[k] = _mm256_set1_epi16(int16_t(field.mask));
        lanes->drop[k] = _mm_cvtsi32_si128(int32_t(field.drop));
    }
    lanes->constant = PerCell(plan.constant, rowCell, z);
    lanes->keyed = PerCell(plan.keyedUnit, rowCell, z);
    for (uint32_t k = 0; k < 4; ++k) {
        lanes->keyValue[k] = _mm256_setzero_si256();
        lanes->keyIgnored[k] = _mm256_set1_epi16(-1);
    }
    for (uint32_t i = 0; plan.hasKey && i < plan.keyCount; ++i) {
        lanes->keyValue[plan.keyFrom[i]] = _mm256_set1_epi16(int16_t(plan.keyByte[i] << 8));
        lanes->keyIgnored[plan.keyFrom[i]] = _mm256_setzero_si256();
    }
}

// Sixteen pixels a step. Each 128-bit half of a holds four pixels, b the four eight further
// on; after the transpose and the unpacks, 16-bit lane L of byte k's vector holds that byte of
// pixel (L & 3) + 4 * (L >> 3) + 8 * ((L >> 2) & 1) of the step in its high byte. Every lane's
// x & 3 is L & 3, so each per-cell vector is the row's four cells repeated.
template <bool KEY, uint32_t DB, bool STREAM>
__attribute__((target("avx2"))) uint32_t NarrowSteps(const RowLanes& lanes, uint32_t sb,
                                                     const uint8_t* from, uint8_t* to,
                                                     uint32_t start, uint32_t count) {
    const size_t sourceEnd = size_t(count) * sb;
    const __m256i zero = _mm256_setzero_si256();
    const uint32_t used = lanes.used;  // held here: the stores could alias the lanes
    uint32_t x = start;
    for (; x + 16 <= count && size_t(x + 12) * sb + 16 <= sourceEnd; x += 16) {
        const uint8_t* s = from + size_t(x) * sb;
        __m256i a, b;
        if (sb == 4) {
            a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        } else {
            a = LoadHalves(s, sb);
            b = LoadHalves(s + 8 * sb, sb);
        }
        a = _mm256_shuffle_epi8(a, lanes.transpose);
        b = _mm256_shuffle_epi8(b, lanes.transpose);
        const __m256i low = _mm256_unpacklo_epi32(a, b), high = _mm256_unpackhi_epi32(a, b);
        const __m256i bytes[4] = {_mm256_unpacklo_epi8(zero, low), _mm256_unpackhi_epi8(zero, low),
                                  _mm256_unpacklo_epi8(zero, high),
                                  _mm256_unpackhi_epi8(zero, high)};
        __m256i unit = lanes.constant;
        for (uint32_t k = 0; k < 4; ++k) {
            if (!(used & (1u << k))) continue;
            const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epu16(bytes[k], lanes.multiplier[k]),
                                                 lanes.offset[k]);
            unit = _mm256_or_si256(
                unit, _mm256_and_si256(_mm256_srl_epi16(sum, lanes.drop[k]), lanes.mask[k]));
        }
        if (KEY) {
            __m256i match = _mm256_set1_epi16(-1);
            for (uint32_t k = 0; k < 4; ++k) {
                match = _mm256_and_si256(
                    match, _mm256_or_si256(_mm256_cmpeq_epi16(bytes[k], lanes.keyValue[k]),
                                           lanes.keyIgnored[k]));
            }
            unit = _mm256_blendv_epi8(unit, lanes.keyed, match);
        }
        if (DB == 2) {
            __m256i* d = reinterpret_cast<__m256i*>(to + size_t(x) * 2);
            const __m256i ordered = _mm256_permute4x64_epi64(unit, 0xD8);
            STREAM ? _mm256_stream_si256(d, ordered) : _mm256_storeu_si256(d, ordered);
        } else {
            // Quads of the packed bytes: pixels 0-3, 8-11, 4-7, 12-15 once the halves meet.
            const __m256i packed = _mm256_packus_epi16(unit, unit);
            const __m128i quads = _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
            __m128i* d = reinterpret_cast<__m128i*>(to + x);
            const __m128i ordered = _mm_shuffle_epi32(quads, 0xD8);
            STREAM ? _mm_stream_si128(d, ordered) : _mm_storeu_si128(d, ordered);
        }
    }
    return x;
}

// The same steps over 32 pixels in 512-bit vectors: each 128-bit quarter of a holds four
// pixels, b the sixteen further on; the per-row vectors are the 256-bit ones twice.
#define NARROW_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

NARROW_AVX512 __m512i Twice(__m256i v) {
    return _mm512_broadcast_i64x4(v);
}

NARROW_AVX512 __m512i LoadQuarters(const uint8_t* p, uint32_t sb) {
    const __m512i low = _mm512_castsi256_si512(LoadHalves(p, sb));
    return _mm512_inserti64x4(low, LoadHalves(p + 8 * sb, sb), 1);
}

template <bool KEY, uint32_t DB, bool STREAM>
NARROW_AVX512 uint32_t NarrowSteps512(const RowLanes& lanes, uint32_t sb, const uint8_t* from,
                                      uint8_t* to, uint32_t start, uint32_t count) {
    const __m512i transpose = Twice(lanes.transpose), constant = Twice(lanes.constant);
    const __m512i keyed = Twice(lanes.keyed);
    __m512i multiplier[4], offset[4], mask[4], keyValue[4], keyIgnored[4];
    for (uint32_t k = 0; k < 4; ++k) {
        multiplier[k] = Twice(lanes.multiplier[k]);
        offset[k] = Twice(lanes.offset[k]);
        mask[k] = Twice(lanes.mask[k]);
        keyValue[k] = Twice(lanes.keyValue[k]);
        keyIgnored[k] = Twice(lanes.keyIgnored[k]);
    }
    // Quarter h of the unit holds pixels 4h to 4h + 3 and 16 + 4h to 19 + 4h.
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i byteOrder = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m512i zero = _mm512_setzero_si512();
    const uint32_t used = lanes.used;
    const size_t sourceEnd = size_t(count) * sb;
    uint32_t x = start;
    for (; x + 32 <= count && size_t(x + 28) * sb + 16 <= sourceEnd; x += 32) {
        const uint8_t* s = from + size_t(x) * sb;
        __m512i a, b;
        if (sb == 4) {  // the four quarters are one 64-byte load
            a = _mm512_loadu_si512(s);
            b = _mm512_loadu_si512(s + 64);
        } else {
            a = LoadQuarters(s, sb);
            b = LoadQuarters(s + 16 * sb, sb);
        }
        _mm_prefetch(reinterpret_cast<const char*>(s) + 2048, _MM_HINT_T0);
        a = _mm512_shuffle_epi8(a, transpose);
        b = _mm512_shuffle_epi8(b, transpose);
        const __m512i low = _mm512_unpacklo_epi32(a, b), high = _mm512_unpackhi_epi32(a, b);
        const __m512i bytes[4] = {_mm512_unpacklo_epi8(zero, low), _mm512_unpackhi_epi8(zero, low),
                                  _mm512_unpacklo_epi8(zero, high),
                                  _mm512_unpackhi_epi8(zero, high)};
        __m512i unit = constant;
        for (uint32_t k = 0; k < 4; ++k) {
            if (!(used & (1u << k))) continue;
            const __m512i sum =
                _mm512_add_epi16(_mm512_mulhi_epu16(bytes[k], multiplier[k]), offset[k]);
            unit = _mm512_or_si512(unit,
                                   _mm512_and_si512(_mm512_srl_epi16(sum, lanes.drop[k]), mask[k]));
        }
        if (KEY) {
            __mmask32 match = ~__mmask32(0);
            for (uint32_t k = 0; k < 4; ++k) {
                match &= _mm512_cmpeq_epi16_mask(_mm512_or_si512(bytes[k], keyIgnored[k]),
                                                 _mm512_or_si512(keyValue[k], keyIgnored[k]));
            }
            unit = _mm512_mask_blend_epi16(match, unit, keyed);
        }
        if (DB == 2) {
            __m512i* d = reinterpret_cast<__m512i*>(to + size_t(x) * 2);
            const __m512i ordered = _mm512_permutexvar_epi64(order, unit);
            STREAM ? _mm512_stream_si512(d, ordered) : _mm512_storeu_si512(d, ordered);
        } else {
            __m256i* d = reinterpret_cast<__m256i*>(to + x);
            const __m256i ordered =
                _mm256_permutevar8x32_epi32(_mm512_cvtepi16_epi8(unit), byteOrder);
            STREAM ? _mm256_stream_si256(d, ordered) : _mm256_storeu_si256(d, ordered);
        }
    }
    return x;
}

// The luminance steps keep 32-bit lanes: lane i holds pixel i of the step, whose cell is
// rowCell + ((i + phase) & 3). Each channel is decoded and weighed as QuantizeLuminance does,
// in doubles, four or eight lanes at a time; the other field (alpha, if any) uses its fitted
// formula in 32-bit arithmetic, which gives the 16-bit formula's value (its sum never wraps). The
// key compares the pixel's keyed bytes at once.
struct LuminanceConstants {
    // Of the pixels of a 128-bit quarter, to 32-bit lane i: red, green, blue, the other field's
    // byte (each alone), and the whole pixel.
    int8_t pick[5][16];
    uint32_t constant[8], keyed[8], multiplier[8], offset[8];
    double threshold[8];
    uint32_t keyMask, keyValue;
    bool field;  // a second field is made from a source byte
};

void MakeLuminanceConstants(const NarrowPackPlan& plan, uint32_t rowCell, uint32_t phase,
                            LuminanceConstants* c) {
    const uint32_t sb = plan.sourceBytes;
    const uint32_t from[4] = {plan.luminance.from[0], plan.luminance.from[1],
                              plan.luminance.from[2], plan.fieldCount ? plan.fields[0].from : 0};
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t pixel = i / 4, byte = i % 4;
        for (uint32_t k = 0; k < 4; ++k) {
            c->pick[k][i] = byte == 0 ? int8_t(pixel * sb + from[k]) : -128;
        }
        c->pick[4][i] = byte < sb ? int8_t(pixel * sb + byte) : -128;
    }
    c->field = plan.fieldCount == 1;
    c->keyMask = 0;
    c->keyValue = 0;
    for (uint32_t i = 0; plan.hasKey && i < plan.keyCount; ++i) {
        c->keyMask |= 0xFFu << (8 * plan.keyFrom[i]);
        c->keyValue |= uint32_t(plan.keyByte[i]) << (8 * plan.keyFrom[i]);
    }
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t cell = rowCell + ((i + phase) & 3);
        c->constant[i] = plan.constant[cell];
        c->keyed[i] = plan.keyedUnit[cell];
        c->threshold[i] = double(plan.luminance.threshold[cell]);
        c->multiplier[i] = c->field ? plan.fields[0].multiplier[cell] : 0;
        c->offset[i] = c->field ? plan.fields[0].offset[cell] : 0;
    }
}

#define NARROW_AVX2 __attribute__((target("avx2")))

NARROW_AVX2 __m256i Load8(const uint32_t* v) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v));
}

NARROW_AVX2 __m256i Pick(const int8_t* pick) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pick)));
}

// The levels of four pixels from their decoded channels (single precision, in lanes 0-3).
NARROW_AVX2 __m128 LevelsOfFour(__m128 r, __m128 g, __m128 b, __m256d scale, __m256d threshold) {
    const __m256d red = _mm256_mul_pd(_mm256_cvtps_pd(r), _mm256_set1_pd(double(LUMA_RED)));
    const __m256d blue = _mm256_mul_pd(_mm256_cvtps_pd(b), _mm256_set1_pd(double(LUMA_BLUE)));
    const __m256d green = _mm256_mul_pd(_mm256_cvtps_pd(g), _mm256_set1_pd(double(LUMA_GREEN)));
    const __m256d lum = _mm256_add_pd(_mm256_add_pd(red, blue), green);
    return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(lum, scale), threshold));
}

template <bool KEY, uint32_t DB, bool STREAM>
NARROW_AVX2 uint32_t LuminanceSteps(const NarrowPackPlan& plan, const LuminanceConstants& c,
                                    const uint8_t* from, uint8_t* to, uint32_t start,
                                    uint32_t count) {
    const uint32_t sb = plan.sourceBytes;
    const size_t sourceEnd = size_t(count) * sb;
    const __m256i pickR = Pick(c.pick[0]), pickG = Pick(c.pick[1]), pickB = Pick(c.pick[2]);
    const __m256i pickField = Pick(c.pick[3]), pickPixel = Pick(c.pick[4]);
    const bool field = c.field;
    const __m256i multiplier = Load8(c.multiplier), offset = Load8(c.offset);
    const __m128i drop = _mm_cvtsi32_si128(field ? int32_t(plan.fields[0].drop) : 0);
    const __m256i fieldMask = _mm256_set1_epi32(field ? plan.fields[0].mask : 0);
    const __m256i keyMask = _mm256_set1_epi32(int32_t(c.keyMask));
    const __m256i keyValue = _mm256_set1_epi32(int32_t(c.keyValue));
    const __m256 recip = _mm256_set1_ps(RECIP_255);
    const __m256d scale = _mm256_set1_pd(plan.luminance.scale);
    const __m256d threshold = _mm256_loadu_pd(c.threshold);
    const __m256i constant = Load8(c.constant), keyed = Load8(c.keyed);
    const __m256i unitMask = _mm256_set1_epi32(DB == 2 ? 0xFFFF : 0xFF);
    uint32_t x = start;
    for (; x + 8 <= count && size_t(x + 4) * sb + 16 <= sourceEnd; x += 8) {
        const uint8_t* s = from + size_t(x) * sb;
        const __m256i pixels =
            sb == 4 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)) : LoadHalves(s, sb);
        const __m256 r =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixels, pickR)), recip);
        const __m256 g =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixels, pickG)), recip);
        const __m256 b =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixels, pickB)), recip);
        const __m128 low = LevelsOfFour(_mm256_castps256_ps128(r), _mm256_castps256_ps128(g),
                                        _mm256_castps256_ps128(b), scale, threshold);
        const __m128 high = LevelsOfFour(_mm256_extractf128_ps(r, 1), _mm256_extractf128_ps(g, 1),
                                         _mm256_extractf128_ps(b, 1), scale, threshold);
        __m256i unit = _mm256_or_si256(constant, _mm256_cvttps_epi32(_mm256_insertf128_ps(
                                                     _mm256_castps128_ps256(low), high, 1)));
        if (field) {
            const __m256i v = _mm256_slli_epi32(_mm256_shuffle_epi8(pixels, pickField), 8);
            const __m256i sum =
                _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(v, multiplier), 16), offset);
            unit = _mm256_or_si256(unit, _mm256_and_si256(_mm256_srl_epi32(sum, drop), fieldMask));
        }
        if (KEY) {
            const __m256i whole = _mm256_shuffle_epi8(pixels, pickPixel);
            const __m256i match = _mm256_cmpeq_epi32(_mm256_and_si256(whole, keyMask), keyValue);
            unit = _mm256_blendv_epi8(unit, keyed, match);
        }
        // Masked first, the saturating packs keep the low bits the encoders store.
        const __m256i words = _mm256_packus_epi32(_mm256_and_si256(unit, unitMask), unit);
        const __m128i ordered = _mm256_castsi256_si128(_mm256_permute4x64_epi64(words, 0x08));
        if (DB == 2) {
            __m128i* d = reinterpret_cast<__m128i*>(to + size_t(x) * 2);
            STREAM ? _mm_stream_si128(d, ordered) : _mm_storeu_si128(d, ordered);
        } else {
            const __m128i bytes8 = _mm_packus_epi16(ordered, ordered);
            if (STREAM) {
                _mm_stream_si64(reinterpret_cast<long long*>(to + x), _mm_cvtsi128_si64(bytes8));
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + x), bytes8);
            }
        }
    }
    return x;
}

// The same over sixteen pixels in 512-bit vectors, eight doubles at a time.
NARROW_AVX512 __m256 LevelsOfEight(__m256 r, __m256 g, __m256 b, __m512d scale, __m512d threshold) {
    const __m512d red = _mm512_mul_pd(_mm512_cvtps_pd(r), _mm512_set1_pd(double(LUMA_RED)));
    const __m512d blue = _mm512_mul_pd(_mm512_cvtps_pd(b), _mm512_set1_pd(double(LUMA_BLUE)));
    const __m512d green = _mm512_mul_pd(_mm512_cvtps_pd(g), _mm512_set1_pd(double(LUMA_GREEN)));
    const __m512d lum = _mm512_add_pd(_mm512_add_pd(red, blue), green);
    return _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(lum, scale), threshold));
}

NARROW_AVX512 __m256 UpperEight(__m512 v) {
    return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
}

NARROW_AVX512 __m512i Twice8(const uint32_t* v) {
    return Twice(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)));
}

NARROW_AVX512 __m512i Pick512(const int8_t* pick) {
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pick)));
}

NARROW_AVX512 __m512 Channel512(__m512i pixels, __m512i pick, __m512 recip) {
    return _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_shuffle_epi8(pixels, pick)), recip);
}

template <bool KEY, uint32_t DB, bool STREAM>
NARROW_AVX512 uint32_t LuminanceSteps512(const NarrowPackPlan& plan, const LuminanceConstants& c,
                                         const uint8_t* from, uint8_t* to, uint32_t start,
                                         uint32_t count) {
    const uint32_t sb = plan.sourceBytes;
    const size_t sourceEnd = size_t(count) * sb;
    const __m512i pickR = Pick512(c.pick[0]), pickG = Pick512(c.pick[1]);
    const __m512i pickB = Pick512(c.pick[2]), pickField = Pick512(c.pick[3]);
    const __m512i pickPixel = Pick512(c.pick[4]);
    const bool field = c.field;
    const __m512i multiplier = Twice8(c.multiplier), offset = Twice8(c.offset);
    const __m128i drop = _mm_cvtsi32_si128(field ? int32_t(plan.fields[0].drop) : 0);
    const __m512i fieldMask = _mm512_set1_epi32(field ? plan.fields[0].mask : 0);
    const __m512i keyMask = _mm512_set1_epi32(int32_t(c.keyMask));
    const __m512i keyValue = _mm512_set1_epi32(int32_t(c.keyValue));
    const __m512 recip = _mm512_set1_ps(RECIP_255);
    const __m512d scale = _mm512_set1_pd(plan.luminance.scale);
    const __m512d threshold = _mm512_loadu_pd(c.threshold);
    const __m512i constant = Twice8(c.constant), keyed = Twice8(c.keyed);
    uint32_t x = start;
    for (; x + 16 <= count && size_t(x + 12) * sb + 16 <= sourceEnd; x += 16) {
        const uint8_t* s = from + size_t(x) * sb;
        const __m512i pixels = sb == 4 ? _mm512_loadu_si512(s) : LoadQuarters(s, sb);
        const __m512 r = Channel512(pixels, pickR, recip);
        const __m512 g = Channel512(pixels, pickG, recip);
        const __m512 b = Channel512(pixels, pickB, recip);
        const __m256 low = LevelsOfEight(_mm512_castps512_ps256(r), _mm512_castps512_ps256(g),
                                         _mm512_castps512_ps256(b), scale, threshold);
        const __m256 high =
            LevelsOfEight(UpperEight(r), UpperEight(g), UpperEight(b), scale, threshold);
        const __m512 levels = _mm512_castpd_ps(_mm512_insertf64x4(
            _mm512_castpd256_pd512(_mm256_castps_pd(low)), _mm256_castps_pd(high), 1));
        __m512i unit = _mm512_or_si512(constant, _mm512_cvttps_epi32(levels));
        if (field) {
            const __m512i v = _mm512_slli_epi32(_mm512_shuffle_epi8(pixels, pickField), 8);
            const __m512i sum =
                _mm512_add_epi32(_mm512_srli_epi32(_mm512_mullo_epi32(v, multiplier), 16), offset);
            unit = _mm512_or_si512(unit, _mm512_and_si512(_mm512_srl_epi32(sum, drop), fieldMask));
        }
        if (KEY) {
            const __m512i whole = _mm512_shuffle_epi8(pixels, pickPixel);
            const __mmask16 match =
                _mm512_cmpeq_epi32_mask(_mm512_and_si512(whole, keyMask), keyValue);
            unit = _mm512_mask_blend_epi32(match, unit, keyed);
        }
        // The narrowing conversions truncate, keeping the low bits the encoders store.
        if (DB == 2) {
            __m256i* d = reinterpret_cast<__m256i*>(to + size_t(x) * 2);
            const __m256i words = _mm512_cvtepi32_epi16(unit);
            STREAM ? _mm256_stream_si256(d, words) : _mm256_storeu_si256(d, words);
        } else {
            __m128i* d = reinterpret_cast<__m128i*>(to + x);
            const __m128i bytes16 = _mm512_cvtepi32_epi8(unit);
            STREAM ? _mm_stream_si128(d, bytes16) : _mm_storeu_si128(d, bytes16);
        }
    }
    return x;
}

template <bool KEY, uint32_t DB>
uint32_t LuminanceRowSteps(const NarrowPackPlan& plan, const LuminanceConstants& c,
                           const uint8_t* from, uint8_t* to, uint32_t start, uint32_t count,
                           bool wide, bool stream) {
    if (stream) {
        if (wide) start = LuminanceSteps512<KEY, DB, true>(plan, c, from, to, start, count);
        return LuminanceSteps<KEY, DB, true>(plan, c, from, to, start, count);
    }
    if (wide) start = LuminanceSteps512<KEY, DB, false>(plan, c, from, to, start, count);
    return LuminanceSteps<KEY, DB, false>(plan, c, from, to, start, count);
}

uint32_t LuminanceAvx2(const NarrowPackPlan& plan, uint32_t y, uint32_t phase, const uint8_t* from,
                       uint8_t* to, uint32_t start, uint32_t count, bool wide, bool stream) {
    LuminanceConstants c;
    MakeLuminanceConstants(plan, (y & 3) * 4, phase, &c);
    if (plan.destinationBytes == 2) {
        return plan.hasKey
                   ? LuminanceRowSteps<true, 2>(plan, c, from, to, start, count, wide, stream)
                   : LuminanceRowSteps<false, 2>(plan, c, from, to, start, count, wide, stream);
    }
    return plan.hasKey ? LuminanceRowSteps<true, 1>(plan, c, from, to, start, count, wide, stream)
                       : LuminanceRowSteps<false, 1>(plan, c, from, to, start, count, wide, stream);
}

bool HasAvx512() {
    return HasCpuFeature(CPU_AVX512BW);
}

// Every form of the steps for one plan: the widest vectors first, then 256-bit ones.
template <bool KEY, uint32_t DB, bool STREAM>
uint32_t NarrowRowSteps(const RowLanes& lanes, uint32_t sb, const uint8_t* from, uint8_t* to,
                        uint32_t start, uint32_t count, bool wide) {
    if (wide) start = NarrowSteps512<KEY, DB, STREAM>(lanes, sb, from, to, start, count);
    return NarrowSteps<KEY, DB, STREAM>(lanes, sb, from, to, start, count);
}

template <bool KEY, uint32_t DB>
uint32_t NarrowRowStepsStream(const RowLanes& lanes, uint32_t sb, const uint8_t* from, uint8_t* to,
                              uint32_t start, uint32_t count, bool wide, bool stream) {
    return stream ? NarrowRowSteps<KEY, DB, true>(lanes, sb, from, to, start, count, wide)
                  : NarrowRowSteps<KEY, DB, false>(lanes, sb, from, to, start, count, wide);
}

uint32_t NarrowPackAvx2(const NarrowPackPlan& plan, const RowLanes& lanes, const uint8_t* from,
                        uint8_t* to, uint32_t start, uint32_t count, bool wide, bool stream) {
    const uint32_t sb = plan.sourceBytes;
    if (plan.destinationBytes == 2) {
        return plan.hasKey
                   ? NarrowRowStepsStream<true, 2>(lanes, sb, from, to, start, count, wide, stream)
                   : NarrowRowStepsStream<false, 2>(lanes, sb, from, to, start, count, wide,
                                                    stream);
    }
    return plan.hasKey
               ? NarrowRowStepsStream<true, 1>(lanes, sb, from, to, start, count, wide, stream)
               : NarrowRowStepsStream<false, 1>(lanes, sb, from, to, start, count, wide, stream);
}

// The vector steps of row y from pixel start on, lane 0 at threshold phase z + start; lanesFor
// gives the per-row vectors of a phase.
template <class LanesFor>
uint32_t VectorSteps(const NarrowPackPlan& plan, LanesFor& lanesFor, uint32_t y, uint32_t z,
                     const uint8_t* from, uint8_t* to, uint32_t start, uint32_t count, bool wide,
                     bool stream) {
    if (plan.hasLuminance) {
        return LuminanceAvx2(plan, y, z + start, from, to, start, count, wide, stream);
    }
    return NarrowPackAvx2(plan, lanesFor(z + start), from, to, start, count, wide, stream);
}

// The first pixel of the last whole 256-bit step of a row of count pixels, or -1: the step is
// 8 pixels for luminance, 16 otherwise, and its loads must stay inside the row.
int64_t LastStepStart(const NarrowPackPlan& plan, uint32_t count) {
    const int64_t sb = plan.sourceBytes, step = plan.hasLuminance ? 8 : 16;
    const int64_t loaded = plan.hasLuminance ? 4 : 12;  // pixels before the last load
    // x + step <= count and (x + loaded) * sb + 16 <= count * sb.
    const int64_t byLoads = (int64_t(count) * sb - 16) / sb - loaded;
    const int64_t last = std::min(int64_t(count) - step, byLoads);
    return int64_t(count) * sb >= 16 ? last : -1;
}

// The vector steps, then one more step back from the row's end over the pixels they left (the
// pixels it repeats are written twice with the same bytes, the second time not streamed).
template <class LanesFor>
uint32_t VectorRow(const NarrowPackPlan& plan, LanesFor& lanesFor, uint32_t y, uint32_t z,
                   const uint8_t* from, uint8_t* to, uint32_t start, uint32_t count, bool stream) {
    const bool wide = HasAvx512();
    const uint32_t done = VectorSteps(plan, lanesFor, y, z, from, to, start, count, wide, stream);
    const int64_t back = LastStepStart(plan, count);
    if (done >= count || back < 0 || back >= int64_t(done)) return done;
    return std::max(
        done, VectorSteps(plan, lanesFor, y, z, from, to, uint32_t(back), count, false, false));
}

// The per-row vectors of one conversion, made once for each of the 16 (row, column) phases.
class LaneCache {
public:
    const RowLanes& For(const NarrowPackPlan& plan, uint32_t y, uint32_t z) {
        const uint32_t phase = (y & 3) * 4 + (z & 3);
        if (!(made_ & (1u << phase))) {
            MakeRowLanes(plan, y, z, &lanes_[phase]);
            made_ |= 1u << phase;
        }
        return lanes_[phase];
    }

private:
    RowLanes lanes_[16];
    uint32_t made_ = 0;
};

bool HasAvx2() {
    return HasCpuFeature(CPU_AVX2);
}

#endif

}  // namespace

bool BuildNarrowPackPlan(const PixelCodec& source, const PixelCodec& destination,
                         NarrowPackPlan* plan) {
    const PackedLayout* sourceLayout = WholeByteLayout(source.format);
    const PackedLayout* destinationLayout = DestinationLayout(destination.format);
    if (!sourceLayout || !destinationLayout) return false;
    plan->sourceBytes = sourceLayout->bytes;
    plan->destinationBytes = destinationLayout->bytes;

    const Field sourceFields[4] = {sourceLayout->r, sourceLayout->g, sourceLayout->b,
                                   sourceLayout->a};
    const Field destinationFields[4] = {destinationLayout->r, destinationLayout->g,
                                        destinationLayout->b, destinationLayout->a};
    Field fed[4];
    uint16_t fedMask = 0;
    plan->fieldCount = 0;
    // Luminance from red, green and blue is the level of its own; from a source without them it
    // is a constant, which the zero picture gives.
    plan->hasLuminance = IsLuminance(destinationLayout) && sourceLayout->r.bits &&
                         sourceLayout->g.bits && sourceLayout->b.bits;
    if (plan->hasLuminance) {
        NarrowLuminance& l = plan->luminance;
        l.from[0] = sourceLayout->r.shift / 8;
        l.from[1] = sourceLayout->g.shift / 8;
        l.from[2] = sourceLayout->b.shift / 8;
        l.scale = double((1u << destinationLayout->r.bits) - 1);
        for (uint32_t cell = 0; cell < 16; ++cell) {
            l.threshold[cell] = destination.thresholds[(cell / 4) * 8 + cell % 4];
        }
        fedMask = FieldMask(destinationLayout->r);
    }
    for (uint32_t c = plan->hasLuminance ? 3 : 0; c < 4; ++c) {
        if (destinationFields[c].bits == 0 || sourceFields[c].bits == 0) continue;
        const uint16_t mask = FieldMask(destinationFields[c]);
        if (mask & fedMask) return false;  // one field from several bytes (luminance)
        fedMask |= mask;
        NarrowField& field = plan->fields[plan->fieldCount];
        field.from = sourceFields[c].shift / 8;
        field.mask = mask;
        fed[plan->fieldCount++] = destinationFields[c];
    }

    SyntheticRun run;
    std::unique_ptr<uint16_t[]> base(new (std::nothrow) uint16_t[SYNTHETIC_PIXELS]);
    std::unique_ptr<uint16_t[]> units(new (std::nothrow) uint16_t[SYNTHETIC_PIXELS]);
    if (!base || !units ||
        !run.Init(source, destination, plan->sourceBytes, plan->destinationBytes)) {
        return false;
    }

    // The picture of zeros gives the bits no source byte feeds.
    run.Units(int32_t(plan->sourceBytes), base.get());  // no byte k: every byte 0
    for (uint32_t cell = 0; cell < 16; ++cell) {
        plan->constant[cell] = uint16_t(base[(cell / 4) * SYNTHETIC_WIDTH + cell % 4] & ~fedMask);
    }
    for (uint32_t f = 0; f < plan->fieldCount; ++f) {
        NarrowField& field = plan->fields[f];
        run.Units(int32_t(field.from), units.get());
        for (uint32_t y = 0; y < run.Rows(); ++y) {
            const uint16_t* row = &units[y * SYNTHETIC_WIDTH];
            const uint16_t* baseRow = &base[y * SYNTHETIC_WIDTH];
            for (uint32_t x = 0; x < SYNTHETIC_WIDTH; ++x) {
                // The byte must change its own field only.
                if ((row[x] ^ baseRow[x]) & ~field.mask) return false;
                field.table[CellOf(x, y)][x / 4] = uint16_t(row[x] & field.mask);
            }
        }
        // The rows not encoded are the first again.
        for (uint32_t cell = run.Rows() * 4; cell < 16; ++cell) {
            std::copy(field.table[cell % 4], field.table[cell % 4] + 256, field.table[cell]);
        }
    }
    if (plan->hasLuminance && !LuminanceMatches(*plan, &run, units.get())) return false;
    std::unique_ptr<FitMemo> memo(new (std::nothrow) FitMemo);
    if (!memo) return false;
    plan->fitted = true;
    for (uint32_t f = 0; f < plan->fieldCount && plan->fitted; ++f) {
        plan->fitted = FitField(&plan->fields[f], fed[f], memo.get());
    }

    plan->hasKey = false;
    if (source.hasColorKey) {
        run.Units(-1, units.get());
        plan->hasKey = MatchKey(source, *sourceLayout, run.DecodedRow(), plan);
        run.BlackUnits(units.get());
        for (uint32_t cell = 0; cell < 16; ++cell) {
            plan->keyedUnit[cell] = units[(cell / 4) * SYNTHETIC_WIDTH + cell % 4];
        }
    } else {
        std::fill(plan->keyedUnit, plan->keyedUnit + 16, uint16_t(0));
    }
    return true;
}

void NarrowPackRowPlain(const NarrowPackPlan& plan, const uint8_t* from, uint8_t* to,
                        uint32_t start, uint32_t count, uint32_t y, uint32_t z) {
    const uint32_t sb = plan.sourceBytes, db = plan.destinationBytes;
    const uint32_t rowCell = (y & 3) * 4;
    const uint8_t* s = from + size_t(start) * sb;
    uint8_t* d = to + size_t(start) * db;
    for (uint32_t x = start; x < count; ++x, s += sb, d += db) {
        const uint32_t cell = rowCell + ((x + z) & 3);
        uint32_t unit = plan.constant[cell];
        for (uint32_t f = 0; f < plan.fieldCount; ++f) {
            unit |= plan.fields[f].table[cell][s[plan.fields[f].from]];
        }
        if (plan.hasLuminance) unit |= uint32_t(LuminanceLevel(plan.luminance, s, cell));
        if (plan.hasKey) {
            bool match = true;
            for (uint32_t i = 0; i < plan.keyCount; ++i) {
                match = match && s[plan.keyFrom[i]] == plan.keyByte[i];
            }
            if (match) unit = plan.keyedUnit[cell];
        }
        d[0] = uint8_t(unit);
        if (db == 2) d[1] = uint8_t(unit >> 8);
    }
}

uint32_t NarrowPackRowFast(const NarrowPackPlan& plan, const uint8_t* from, uint8_t* to,
                           uint32_t start, uint32_t count, uint32_t y, uint32_t z, bool stream) {
#if defined(__x86_64__) || defined(__i386__)
    if (plan.fitted && HasAvx2()) {
        std::unique_ptr<LaneCache> lanes(new (std::nothrow) LaneCache);
        if (!lanes) return start;
        NoteWideForm(CPU_AVX2);
        if (HasAvx512()) NoteWideForm(CPU_AVX512BW);
        const auto lanesFor = [&](uint32_t phase) -> const RowLanes& {
            return lanes->For(plan, y, phase);  // lane L is pixel start + L (mod 4)
        };
        return VectorRow(plan, lanesFor, y, z, from, to, start, count, stream);
    }
#else
    (void)plan, (void)from, (void)to, (void)count, (void)y, (void)z, (void)stream;
#endif
    return start;
}

bool ConvertByNarrowPack(const PixelCodec& source, const PixelCodec& destination) {
    if (!WholeByteLayout(source.format) || !DestinationLayout(destination.format)) return false;
    if (!SuitsTableForm(source, destination, NARROW_PACK_MINIMUM_PIXELS)) return false;

    std::unique_ptr<NarrowPackPlan> plan(new (std::nothrow) NarrowPackPlan);
    if (!plan || !BuildNarrowPackPlan(source, destination, plan.get())) return false;

    // A destination larger than the caches is stored around them, so its lines are not read in
    // first; that pays only where every row's steps can start at a pixel whose source and
    // destination both lie on a cache line.
    const uint32_t width = destination.width, db = plan->destinationBytes;
    const uintptr_t to0 = reinterpret_cast<uintptr_t>(destination.pixels);
    const uint32_t head = std::min(width, uint32_t((64 - to0 % 64) % 64 / db));
    const bool stream =
        uint64_t(destination.rowBytes) * destination.height * destination.depth >=
            NARROW_PACK_STREAMING_BYTES &&
        (64 - to0 % 64) % 64 % db == 0 &&
        (reinterpret_cast<uintptr_t>(source.pixels) + size_t(head) * plan->sourceBytes) % 64 == 0 &&
        source.rowPitch % 64 == 0 && destination.rowPitch % 64 == 0 &&
        (destination.depth == 1 ||
         (source.slicePitch % 64 == 0 && destination.slicePitch % 64 == 0));
    const uint32_t start = stream ? head : 0;
#if defined(__x86_64__) || defined(__i386__)
    std::unique_ptr<LaneCache> lanes(plan->fitted && HasAvx2() ? new (std::nothrow) LaneCache
                                                               : nullptr);
    if (lanes) {
        NoteWideForm(CPU_AVX2);
        if (HasAvx512()) NoteWideForm(CPU_AVX512BW);
    }
#endif
    for (uint32_t z = 0; z < destination.depth; ++z) {
        for (uint32_t y = 0; y < destination.height; ++y) {
            const uint8_t* from = RowAddress(source, y, z);
            uint8_t* to = RowAddress(destination, y, z);
            NarrowPackRowPlain(*plan, from, to, 0, start, y, z);
            uint32_t done = start;
#if defined(__x86_64__) || defined(__i386__)
            // Lane L of the steps is pixel start + L (mod 4).
            if (lanes) {
                const auto lanesFor = [&](uint32_t phase) -> const RowLanes& {
                    return lanes->For(*plan, y, phase);
                };
                done = VectorRow(*plan, lanesFor, y, z, from, to, start, width, stream);
            }
#endif
            NarrowPackRowPlain(*plan, from, to, done, width, y, z);
        }
    }
#if defined(__x86_64__) || defined(__i386__)
    if (stream) _mm_sfence();  // the streamed stores are ordered before whatever follows
#endif
    return true;
}
