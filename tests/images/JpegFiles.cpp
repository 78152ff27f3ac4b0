// tests/images/JpegFiles.cpp
// The libjpeg writer behind WriteJpeg. Its errors end the process (libjpeg's default): a writer
// of test input that fails has nothing sound to return.
#include "tests/images/JpegFiles.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

// Compresses a picture into memory through libjpeg, asking the caller for one row at a time and
// reusing a single row buffer. The settings build on one another: the input colour space picks the
// defaults, and the later calls adjust those, so their order matters.
std::vector<uint8_t> WriteJpeg(const JpegOptions& o,
                               const std::function<void(uint32_t y, uint8_t* row)>& rows) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    // With a null buffer libjpeg allocates the output itself and enlarges it as needed; the caller
    // then owns it.
    jpeg_mem_dest(&cinfo, &buffer, &bytes);
    cinfo.image_width = o.width;
    cinfo.image_height = o.height;
    cinfo.input_components = o.components;
    cinfo.in_color_space =
        o.components == 1 ? JCS_GRAYSCALE : (o.components == 3 ? JCS_RGB : JCS_CMYK);
    jpeg_set_defaults(&cinfo);
    if (o.quality) jpeg_set_quality(&cinfo, o.quality, TRUE);
    if (o.storedAsRgb) jpeg_set_colorspace(&cinfo, JCS_RGB);
    if (o.components == 3 && !o.storedAsRgb && o.lumaH && o.lumaV) {
        cinfo.comp_info[0].h_samp_factor = o.lumaH;
        cinfo.comp_info[0].v_samp_factor = o.lumaV;
    }
    // Comes after the colour space is settled, because the scan script depends on it.
    if (o.progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_interval = o.restartInterval;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(o.width) * uint32_t(o.components));
    while (cinfo.next_scanline < cinfo.image_height) {
        rows(cinfo.next_scanline, row.data());
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The pointer and length are final only after jpeg_finish_compress, and destroying the
    // compressor does not free this memory.
    std::vector<uint8_t> file(buffer, buffer + bytes);
    std::free(buffer);
    return file;
}
