// surface/ByteShuffle.cpp
// The byte-shuffle form of ConvertSameSize: the plan derived from the codecs themselves (a
// synthetic picture of every byte value at every threshold cell, decoded and encoded by the real
// rows), its table loop, and the SSSE3 shuffle used where the plan is a pure shuffle.
#include "surface/ByteShuffle.h"

#include <cstring>
#include <memory>
#include <new>

#include "pixel/CodecRows.h"
#include "pixel/CpuFeatures.h"
#include "pixel/PackedLayouts.h"
#include "surface/SameSizeTables.h"

#include "pixel/VectorIntrinsics.h"

namespace {

// The byte of the unit a field occupies, or -1 for a lacking channel.
int32_t FieldByte(Field field) {
    return field.IsWholeByte() ? int32_t(field.shift / 8) : -1;
}

// Which source byte each destination byte is made from: the byte of the same channel, or -1
// where the destination byte holds no channel or the source lacks it.
void MapBytes(const PackedLayout& source, const PackedLayout& destination, int32_t from[4]) {
    const Field sourceFields[4] = {source.r, source.g, source.b, source.a};
    const Field destinationFields[4] = {destination.r, destination.g, destination.b, destination.a};
    for (uint32_t k = 0; k < 4; ++k) from[k] = -1;
    for (uint32_t c = 0; c < 4; ++c) {
        const int32_t to = FieldByte(destinationFields[c]);
        if (to >= 0) from[to] = FieldByte(sourceFields[c]);
    }
}

#if defined(__SSE2__)
bool HasSsse3() {
    return HasCpuFeature(CPU_SSSE3);
}

// Four pixels per step: one 16-byte load of the source (of which 4 * sourceBytes are used), one
// shuffle, the constant bytes OR-ed in, one 16-byte store (of which 4 * destinationBytes are
// kept; the rest is rewritten by the next step or the plain loop). Steps run while both the load
// and the store stay inside their rows.
__attribute__((target("ssse3"))) uint32_t ShuffleRowSsse3(const ByteShufflePlan& plan,
                                                          const uint8_t* from, uint8_t* to,
                                                          uint32_t count) {
    const uint32_t sb = plan.sourceBytes, db = plan.destinationBytes;
    alignas(16) uint8_t mask[16];
    alignas(16) uint8_t fill[16];
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t pixel = i / db, k = i % db;
        const bool inGroup = pixel < 4;
        mask[i] =
            inGroup && plan.from[k] >= 0 ? uint8_t(pixel * sb + uint32_t(plan.from[k])) : 0x80;
        fill[i] = inGroup && plan.from[k] < 0 ? plan.constant[0][k] : 0;
    }
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
    const __m128i constant = _mm_load_si128(reinterpret_cast<const __m128i*>(fill));

    // Whole steps whose 16-byte load and store fit: 4x + 4 <= count and 4x * b + 16 <= count * b.
    const size_t sourceEnd = size_t(count) * sb, destinationEnd = size_t(count) * db;
    uint32_t x = 0;
    for (; x + 16 <= count && size_t(x + 12) * sb + 16 <= sourceEnd &&
           size_t(x + 12) * db + 16 <= destinationEnd;
         x += 16) {
        const uint8_t* s = from + size_t(x) * sb;
        uint8_t* d = to + size_t(x) * db;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * sb));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8 * sb));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12 * sb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_or_si128(_mm_shuffle_epi8(a, shuffle), constant));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * db),
                         _mm_or_si128(_mm_shuffle_epi8(b, shuffle), constant));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8 * db),
                         _mm_or_si128(_mm_shuffle_epi8(c, shuffle), constant));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12 * db),
                         _mm_or_si128(_mm_shuffle_epi8(e, shuffle), constant));
    }
    for (; x + 4 <= count && size_t(x) * sb + 16 <= sourceEnd &&
           size_t(x) * db + 16 <= destinationEnd;
         x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(x) * sb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size_t(x) * db),
                         _mm_or_si128(_mm_shuffle_epi8(a, shuffle), constant));
    }
    return x;
}
#endif

}  // namespace

bool BuildByteShufflePlan(const PixelCodec& source, const PixelCodec& destination,
                          ByteShufflePlan* plan) {
    const PackedLayout* sourceLayout = WholeByteLayout(source.format);
    const PackedLayout* destinationLayout = WholeByteLayout(destination.format);
    if (!sourceLayout || !destinationLayout) return false;
    const uint32_t sb = sourceLayout->bytes, db = destinationLayout->bytes;
    plan->sourceBytes = sb;
    plan->destinationBytes = db;
    MapBytes(*sourceLayout, *destinationLayout, plan->from);

    SyntheticPictures pictures;
    if (!pictures.Init(source, destination, sb, db)) return false;
    pictures.Run(-1);

    bool isShuffle = true;
    for (uint32_t cell = 0; cell < 16; ++cell) {
        const uint32_t row = cell / 4, column = cell % 4;
        for (uint32_t k = 0; k < db; ++k) {
            const uint8_t first = pictures.DestinationByte(column, row, k);
            plan->constant[cell][k] = first;
            if (plan->constant[cell][k] != plan->constant[0][k]) isShuffle = false;
            for (uint32_t v = 0; v < 256; ++v) {
                const uint8_t stored = pictures.DestinationByte(v * 4 + column, row, k);
                plan->table[cell][k][v] = stored;
                if (plan->from[k] >= 0 && stored != v) isShuffle = false;
                // A byte made from no source byte must not vary with the source.
                if (plan->from[k] < 0 && stored != first) return false;
            }
        }
    }
    plan->isShuffle = isShuffle;
    return true;
}

void ShuffleRowPlain(const ByteShufflePlan& plan, const uint8_t* from, uint8_t* to, uint32_t start,
                     uint32_t count, uint32_t y, uint32_t z) {
    const uint32_t sb = plan.sourceBytes, db = plan.destinationBytes;
    const uint32_t rowCell = (y & 3) * 4;
    const uint8_t* s = from + size_t(start) * sb;
    uint8_t* d = to + size_t(start) * db;
    for (uint32_t x = start; x < count; ++x, s += sb, d += db) {
        const uint32_t cell = rowCell + ((x + z) & 3);
        for (uint32_t k = 0; k < db; ++k) {
            const int32_t f = plan.from[k];
            d[k] = f >= 0 ? plan.table[cell][k][s[f]] : plan.constant[cell][k];
        }
    }
}

uint32_t ShuffleRowFast(const ByteShufflePlan& plan, const uint8_t* from, uint8_t* to,
                        uint32_t count) {
#if defined(__SSE2__)
    if (plan.isShuffle && HasSsse3()) {
        NoteWideForm(CPU_SSSE3);
        return ShuffleRowSsse3(plan, from, to, count);
    }
#else
    (void)plan, (void)from, (void)to, (void)count;
#endif
    return 0;
}

bool ConvertByShuffle(const PixelCodec& source, const PixelCodec& destination) {
    if (source.hasColorKey) return false;
    if (!WholeByteLayout(source.format) || !WholeByteLayout(destination.format)) return false;
    if (!SuitsTableForm(source, destination, BYTE_SHUFFLE_MINIMUM_PIXELS)) return false;

    std::unique_ptr<ByteShufflePlan> plan(new (std::nothrow) ByteShufflePlan);
    if (!plan || !BuildByteShufflePlan(source, destination, plan.get())) return false;

    const uint32_t width = destination.width;
    for (uint32_t z = 0; z < destination.depth; ++z) {
        for (uint32_t y = 0; y < destination.height; ++y) {
            const uint8_t* from = RowAddress(source, y, z);
            uint8_t* to = RowAddress(destination, y, z);
            const uint32_t done = ShuffleRowFast(*plan, from, to, width);
            ShuffleRowPlain(*plan, from, to, done, width, y, z);
        }
    }
    return true;
}
