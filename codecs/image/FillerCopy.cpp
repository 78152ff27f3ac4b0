// codecs/image/FillerCopy.cpp
// The plain filler copy and its SSE2 form. Both keep the low three bytes of every pixel and write
// the filler above them, so their results are the same bit for bit.
#include "codecs/image/FillerCopy.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "pixels are stored little-endian");

namespace {

constexpr uint32_t LOW_THREE_BYTES = 0x00FFFFFFu;

}  // namespace

void CopyWithFillerPlain(const uint8_t* from, uint8_t* to, size_t count, uint8_t filler) {
    const uint32_t top = uint32_t(filler) << 24;
    for (size_t i = 0; i < count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, from + 4 * i, sizeof pixel);
        pixel = (pixel & LOW_THREE_BYTES) | top;
        std::memcpy(to + 4 * i, &pixel, sizeof pixel);
    }
}

size_t CopyWithFillerFast(const uint8_t* from, uint8_t* to, size_t count, uint8_t filler,
                          bool streaming) {
#if defined(__SSE2__)
    // Streaming stores need whole aligned vectors: the pixels before the first boundary go
    // through the plain loop, and a destination that no pixel step can align is not streamed.
    size_t head = 0;
    if (streaming) {
        const uintptr_t misalignment = reinterpret_cast<uintptr_t>(to) & 15;
        if (misalignment % 4 != 0) {
            streaming = false;
        } else {
            head = misalignment == 0 ? 0 : (16 - misalignment) / 4;
            if (head > count) head = count;
            CopyWithFillerPlain(from, to, head, filler);
        }
    }
    const __m128i keep = _mm_set1_epi32(int32_t(LOW_THREE_BYTES));
    const __m128i top = _mm_set1_epi32(int32_t(uint32_t(filler) << 24));
    const size_t groups = (count - head) / 4;
    const uint8_t* in = from + 4 * head;
    uint8_t* out = to + 4 * head;
    for (size_t g = 0; g < groups; ++g) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * g));
        const __m128i filled = _mm_or_si128(_mm_and_si128(pixels, keep), top);
        if (streaming) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + 16 * g), filled);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), filled);
        }
    }
    if (streaming) _mm_sfence();  // later plain stores and readers see these first
    return head + 4 * groups;
#else
    (void)from, (void)to, (void)count, (void)filler, (void)streaming;
    return 0;
#endif
}

void CopyWithFiller(const uint8_t* from, uint8_t* to, size_t count, uint8_t filler,
                    bool streaming) {
    const size_t done = CopyWithFillerFast(from, to, count, filler, streaming);
    CopyWithFillerPlain(from + 4 * done, to + 4 * done, count - done, filler);
}
