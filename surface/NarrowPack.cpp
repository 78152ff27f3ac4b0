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
#include "pixel/PackedLayouts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Pixel x of row y holds byte value x / 4 at threshold column x & 3 of row y, so the 4 rows of
// 1024 meet every (value, cell) pair once.
constexpr uint32_t SYNTHETIC_WIDTH = 256 * 4;
constexpr uint32_t SYNTHETIC_HEIGHT = 4;
constexpr uint32_t SYNTHETIC_PIXELS = SYNTHETIC_WIDTH * SYNTHETIC_HEIGHT;

// Luminance shares one field among red, green and blue: from a source that has none of them the
// field is a constant, which the plan covers; from any other source it depends on three bytes.
constexpr PackedLayout NARROW_L8 = {1, {0, 8}, {0, 8}, {0, 8}, {0, 0}};
constexpr PackedLayout NARROW_A8L8 = {2, {0, 8}, {0, 8}, {0, 8}, {8, 8}};
constexpr PackedLayout NARROW_A4L4 = {1, {0, 4}, {0, 4}, {0, 4}, {4, 4}};

const PackedLayout* SourceLayout(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8:
            return &LAYOUT_R8G8B8;
        case D3DFMT_A8R8G8B8:
            return &LAYOUT_A8R8G8B8;
        case D3DFMT_X8R8G8B8:
            return &LAYOUT_X8R8G8B8;
        case D3DFMT_A8:
            return &LAYOUT_A8;
        default:
            return nullptr;
    }
}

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

PixelRegion SyntheticRegion(uint8_t* pixels, D3DFORMAT format, uint32_t bytesPerPixel) {
    PixelRegion region = {};
    region.pixels = pixels;
    region.format = format;
    region.rowPitch = SYNTHETIC_WIDTH * bytesPerPixel;
    region.bounds = {0, 0, SYNTHETIC_WIDTH, SYNTHETIC_HEIGHT, 0, 1};
    region.box = region.bounds;
    return region;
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
        return true;
    }

    // Every source byte 0 but byte k (all bytes where k is -1), which holds value x / 4; the
    // destination units of the four rows.
    void Units(int32_t k, uint16_t* units) {
        for (uint32_t i = 0; i < SYNTHETIC_PIXELS; ++i) {
            const uint8_t value = uint8_t((i % SYNTHETIC_WIDTH) / 4);
            for (uint32_t b = 0; b < sb_; ++b) {
                sourceBytes_[i * sb_ + b] = (k < 0 || uint32_t(k) == b) ? value : 0;
            }
        }
        for (uint32_t y = 0; y < SYNTHETIC_HEIGHT; ++y) {
            decoder_->DecodeRow(y, 0, row_.get());
            encoder_->EncodeRow(y, 0, row_.get());
        }
        ReadUnits(units);
    }

    // The first decoded row of the all-bytes picture left by Units(-1): value v at pixel 4v.
    const ColorF* DecodedRow() const { return row_.get(); }

    // Transparent black encoded in every cell.
    void BlackUnits(uint16_t* units) {
        for (uint32_t x = 0; x < SYNTHETIC_WIDTH; ++x) row_[x] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (uint32_t y = 0; y < SYNTHETIC_HEIGHT; ++y) encoder_->EncodeRow(y, 0, row_.get());
        ReadUnits(units);
    }

private:
    void ReadUnits(uint16_t* units) const {
        for (uint32_t i = 0; i < SYNTHETIC_PIXELS; ++i) {
            const uint8_t* p = &destinationBytes_[i * db_];
            units[i] = uint16_t(db_ == 2 ? p[0] | p[1] << 8 : p[0]);
        }
    }

    uint32_t sb_ = 0, db_ = 0;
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

bool FitField(NarrowField* field, Field layout) {
    field->drop = 16 - layout.bits - layout.shift;
    for (uint32_t cell = 0; cell < 16; ++cell) {
        uint32_t level[256];
        for (uint32_t v = 0; v < 256; ++v) level[v] = field->table[cell][v] >> layout.shift;
        if (!FitLevels(level, layout.bits, &field->multiplier[cell], &field->offset[cell])) {
            return false;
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

struct Span {
    uintptr_t begin, end;
};
Span BoxSpan(const PixelCodec& codec) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(codec.pixels);
    if (codec.width == 0 || codec.height == 0 || codec.depth == 0) return {begin, begin};
    return {begin, begin + uintptr_t(codec.depth - 1) * codec.slicePitch +
                       uintptr_t(codec.height - 1) * codec.rowPitch + codec.rowBytes};
}

#if defined(__x86_64__) || defined(__i386__)

// Byte k of the four pixels of each 128-bit half into the high bytes of 16-bit lanes 0-3
// (second: lanes 4-7), low bytes zero.
__attribute__((target("avx2"))) __m256i GatherMask(uint32_t sb, uint32_t k, bool second) {
    alignas(16) int8_t mask[16];
    for (uint32_t i = 0; i < 16; ++i) mask[i] = -128;
    for (uint32_t i = 0; i < 4; ++i) mask[(second ? 8 : 0) + 2 * i + 1] = int8_t(i * sb + k);
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
}

// The row's four cells of a per-cell table, repeated over the sixteen lanes.
__attribute__((target("avx2"))) __m256i PerCell(const uint16_t* values, uint32_t rowCell,
                                                uint32_t z) {
    alignas(32) uint16_t lanes[16];
    for (uint32_t lane = 0; lane < 16; ++lane) lanes[lane] = values[rowCell + ((lane + z) & 3)];
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

// Four pixels at p in the low half and the four at p + 4 * sb in the high half.
__attribute__((target("avx2"))) __m256i LoadHalves(const uint8_t* p, uint32_t sb) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * sb)), 1);
}

// Sixteen pixels a step. Each 128-bit half of a holds four pixels, b the four eight further
// on, so 16-bit lane L is pixel (L & 3) + 4 * (L >> 3) + 8 * ((L >> 2) & 1) of the step; every
// lane's x & 3 is L & 3, so each per-cell vector is the row's four cells repeated.
__attribute__((target("avx2"))) uint32_t NarrowPackAvx2(const NarrowPackPlan& plan,
                                                        const uint8_t* from, uint8_t* to,
                                                        uint32_t count, uint32_t y, uint32_t z) {
    const uint32_t sb = plan.sourceBytes, db = plan.destinationBytes;
    const uint32_t rowCell = (y & 3) * 4;
    __m256i gatherA[4], gatherB[4], multiplier[4], offset[4], fieldMask[4];
    __m128i drop[4];
    for (uint32_t f = 0; f < plan.fieldCount; ++f) {
        const NarrowField& field = plan.fields[f];
        gatherA[f] = GatherMask(sb, field.from, false);
        gatherB[f] = GatherMask(sb, field.from, true);
        multiplier[f] = PerCell(field.multiplier, rowCell, z);
        offset[f] = PerCell(field.offset, rowCell, z);
        fieldMask[f] = _mm256_set1_epi16(int16_t(field.mask));
        drop[f] = _mm_cvtsi32_si128(int32_t(field.drop));
    }
    const __m256i constant = PerCell(plan.constant, rowCell, z);
    const uint32_t keyCount = plan.hasKey ? plan.keyCount : 0;
    __m256i keyA[4], keyB[4], keyValue[4];
    for (uint32_t i = 0; i < keyCount; ++i) {
        keyA[i] = GatherMask(sb, plan.keyFrom[i], false);
        keyB[i] = GatherMask(sb, plan.keyFrom[i], true);
        keyValue[i] = _mm256_set1_epi16(int16_t(plan.keyByte[i] << 8));
    }
    const __m256i keyed = PerCell(plan.keyedUnit, rowCell, z);

    const size_t sourceEnd = size_t(count) * sb;
    uint32_t x = 0;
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
        __m256i unit = constant;
        for (uint32_t f = 0; f < plan.fieldCount; ++f) {
            const __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(a, gatherA[f]),
                                              _mm256_shuffle_epi8(b, gatherB[f]));
            const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epu16(v, multiplier[f]), offset[f]);
            unit = _mm256_or_si256(unit,
                                   _mm256_and_si256(_mm256_srl_epi16(sum, drop[f]), fieldMask[f]));
        }
        if (keyCount) {
            __m256i match = _mm256_set1_epi16(-1);
            for (uint32_t i = 0; i < keyCount; ++i) {
                const __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(a, keyA[i]),
                                                  _mm256_shuffle_epi8(b, keyB[i]));
                match = _mm256_and_si256(match, _mm256_cmpeq_epi16(v, keyValue[i]));
            }
            unit = _mm256_blendv_epi8(unit, keyed, match);
        }
        if (db == 2) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + size_t(x) * 2),
                                _mm256_permute4x64_epi64(unit, 0xD8));
        } else {
            // Quads of the packed bytes: pixels 0-3, 8-11, 4-7, 12-15 once the halves meet.
            const __m256i bytes = _mm256_packus_epi16(unit, unit);
            const __m128i low = _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_shuffle_epi32(low, 0xD8));
        }
    }
    return x;
}

bool HasAvx2() {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2;
}

#endif

}  // namespace

bool BuildNarrowPackPlan(const PixelCodec& source, const PixelCodec& destination,
                         NarrowPackPlan* plan) {
    const PackedLayout* sourceLayout = SourceLayout(source.format);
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
    for (uint32_t c = 0; c < 4; ++c) {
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
        for (uint32_t i = 0; i < SYNTHETIC_PIXELS; ++i) {
            const uint32_t x = i % SYNTHETIC_WIDTH, y = i / SYNTHETIC_WIDTH;
            // The byte must change its own field only.
            if ((units[i] & ~field.mask) != (base[i] & ~field.mask)) return false;
            field.table[CellOf(x, y)][x / 4] = uint16_t(units[i] & field.mask);
        }
    }
    plan->fitted = true;
    for (uint32_t f = 0; f < plan->fieldCount; ++f) {
        if (!FitField(&plan->fields[f], fed[f])) plan->fitted = false;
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
                           uint32_t count, uint32_t y, uint32_t z) {
#if defined(__x86_64__) || defined(__i386__)
    if (plan.fitted && HasAvx2()) return NarrowPackAvx2(plan, from, to, count, y, z);
#else
    (void)plan, (void)from, (void)to, (void)count, (void)y, (void)z;
#endif
    return 0;
}

bool ConvertByNarrowPack(const PixelCodec& source, const PixelCodec& destination) {
    if (source.hasPalette || destination.hasPalette) return false;
    if (!SourceLayout(source.format) || !DestinationLayout(destination.format)) return false;
    if (source.width != destination.width || source.height != destination.height ||
        source.depth != destination.depth) {
        return false;
    }
    const uint64_t pixels = uint64_t(destination.width) * destination.height * destination.depth;
    if (pixels < NARROW_PACK_MINIMUM_PIXELS) return false;
    // The float rows read a whole row before writing it; these rows do not.
    const Span read = BoxSpan(source), written = BoxSpan(destination);
    if (read.begin < written.end && written.begin < read.end) return false;

    std::unique_ptr<NarrowPackPlan> plan(new (std::nothrow) NarrowPackPlan);
    if (!plan || !BuildNarrowPackPlan(source, destination, plan.get())) return false;

    const uint32_t width = destination.width;
    for (uint32_t z = 0; z < destination.depth; ++z) {
        for (uint32_t y = 0; y < destination.height; ++y) {
            const uint8_t* from = RowAddress(source, y, z);
            uint8_t* to = RowAddress(destination, y, z);
            const uint32_t done = NarrowPackRowFast(*plan, from, to, width, y, z);
            NarrowPackRowPlain(*plan, from, to, done, width, y, z);
        }
    }
    return true;
}
