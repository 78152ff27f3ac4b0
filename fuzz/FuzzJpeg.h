// fuzz/FuzzJpeg.h
// libjpeg decodes a stream that ends early as if it ended there, so a hundred bytes may stand
// for an image of a billion pixels; decoding it is slow, not wrong (the decoders' cap bounds its
// memory). As in libjpeg's own fuzzers, inputs whose JPEG header claims more than
// MAX_FUZZ_JPEG_PIXELS are skipped before the call under test.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// clang-format off
#include <jpeglib.h>
// clang-format on

constexpr uint64_t MAX_FUZZ_JPEG_PIXELS = uint64_t(1) << 22;

namespace fuzz_jpeg {

struct Errors {
    jpeg_error_mgr manager;
    jmp_buf recoveryPoint;
};

inline void ErrorExit(j_common_ptr common) {
    longjmp(reinterpret_cast<Errors*>(common->err)->recoveryPoint, 1);
}

inline void Silent(j_common_ptr, int) {}

}  // namespace fuzz_jpeg

// True when the bytes start like a JPEG whose header gives more than MAX_FUZZ_JPEG_PIXELS.
inline bool JpegClaimsHugeImage(const uint8_t* data, size_t size) {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) return false;
    jpeg_decompress_struct decompressor;
    fuzz_jpeg::Errors errors;
    decompressor.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = fuzz_jpeg::ErrorExit;
    errors.manager.emit_message = fuzz_jpeg::Silent;
    jpeg_create_decompress(&decompressor);
    volatile bool huge = false;
    if (setjmp(errors.recoveryPoint) == 0) {
        jpeg_mem_src(&decompressor, data, static_cast<unsigned long>(size));
        jpeg_read_header(&decompressor, TRUE);
        huge =
            uint64_t(decompressor.image_width) * decompressor.image_height > MAX_FUZZ_JPEG_PIXELS;
    }
    jpeg_destroy_decompress(&decompressor);
    return huge;
}
