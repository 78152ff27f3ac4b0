// codecs/image/JpegDecoder.cpp
// DecodeJpeg: JPEG data in memory through libjpeg, into 8-bit luminance or 32-bit RGB. The
// decoder supplies libjpeg's error manager (errors jump back here) and a memory source manager.
// Greyscale rows go straight into the output buffer; colour rows pass through a small staging
// block, from which they are copied out with their filler bytes set.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>

// The platform types come first: libjpeg defines TRUE and FALSE only where they are not yet
// macros, and its own values are the same.
#include "codecs/image/ByteReader.h"
#include "codecs/image/Decoders.h"
#include "codecs/image/FillerCopy.h"
#include "codecs/image/JpegInto.h"
#include "platform/Memory.h"

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg's error manager followed by the recovery point its error_exit jumps to.
struct ErrorRecord {
    jpeg_error_mgr manager;
    std::jmp_buf recoveryPoint;
};

// The source manager with the block it serves; allocated from libjpeg's permanent pool.
struct MemorySource {
    jpeg_source_mgr manager;
    const JOCTET* block;
    size_t blockBytes;
    boolean servedBlock;  // the block is handed out once; later reads get an end-of-image marker
};

// Scans a stream may hold. Each scan is a pass over every block of the components it codes,
// and libjpeg only warns about a stream that repeats them, so a few bytes a scan could make a
// small file cost minutes.
constexpr int MAX_SCANS = 500;
// Every 8 x 8 block of every component costs at least one bit of entropy-coded data in a scan
// that codes it, so a frame of more blocks than eight per byte of input is mostly invented.
constexpr uint64_t MAX_BLOCKS_PER_INPUT_BYTE = 8;

// Stops a stream at its scan limit; called by libjpeg as it works through the input.
void LimitScans(j_common_ptr common) {
    j_decompress_ptr decompressor = reinterpret_cast<j_decompress_ptr>(common);
    if (decompressor->input_scan_number > MAX_SCANS) {
        common->err->msg_code = JERR_UNKNOWN_MARKER;  // any error: the stream is refused
        (*common->err->error_exit)(common);
    }
}

// Everything one call must free or keep past a long jump: plain storage in the caller's frame,
// so the function holding the recovery point has no local that the jump could leave stale.
struct JpegCall {
    jpeg_decompress_struct decompressor;
    ErrorRecord errors;
    jpeg_progress_mgr progress;
};

// The blocks of every component of the frame, as libjpeg lays them out after the header.
uint64_t FrameBlocks(const jpeg_decompress_struct& decompressor) {
    uint64_t blocks = 0;
    for (int i = 0; i < decompressor.num_components; ++i) {
        const jpeg_component_info& component = decompressor.comp_info[i];
        blocks += uint64_t(component.width_in_blocks) * component.height_in_blocks;
    }
    return blocks;
}

// An end-of-image marker served when libjpeg reads past the block.
constexpr JOCTET FAKE_END_OF_IMAGE[2] = {0xFF, JPEG_EOI};

void ExitToRecoveryPoint(j_common_ptr common) {
    (*common->err->output_message)(common);
    ErrorRecord* errors = reinterpret_cast<ErrorRecord*>(common->err);
    std::longjmp(errors->recoveryPoint, 1);
}

void DiscardMessage(j_common_ptr) {}  // nothing is shown or logged

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

// The first read gets the whole block. A read past its end means the data stopped early; handing
// the block over again could make libjpeg loop for ever on some streams (a segment whose data
// swallows the next start-of-image marker parses without end), so it gets an end-of-image
// marker instead, after a warning, and decodes what it has. An empty block goes straight to the
// marker: libjpeg takes one byte from any buffer it is handed, even one of length 0.
boolean FillInputBuffer(j_decompress_ptr decompressor) {
    MemorySource* source = reinterpret_cast<MemorySource*>(decompressor->src);
    if (!source->servedBlock && source->blockBytes > 0) {
        source->servedBlock = TRUE;
        source->manager.next_input_byte = source->block;
        source->manager.bytes_in_buffer = source->blockBytes;
        return TRUE;
    }
    decompressor->err->msg_code = JWRN_JPEG_EOF;
    (*decompressor->err->emit_message)(reinterpret_cast<j_common_ptr>(decompressor), -1);
    source->manager.next_input_byte = FAKE_END_OF_IMAGE;
    source->manager.bytes_in_buffer = sizeof FAKE_END_OF_IMAGE;
    return TRUE;
}

// A count past the end stops at the end, so the next read asks FillInputBuffer.
void SkipInputData(j_decompress_ptr decompressor, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = decompressor->src;
    const size_t skipped =
        size_t(count) < source->bytes_in_buffer ? size_t(count) : source->bytes_in_buffer;
    source->next_input_byte += skipped;
    source->bytes_in_buffer -= skipped;
}

// Installs the memory source over the block; nothing is buffered until the first read.
void InstallMemorySource(j_decompress_ptr decompressor, const uint8_t* data, uint32_t size) {
    void* storage = (*decompressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(decompressor),
                                                      JPOOL_PERMANENT, sizeof(MemorySource));
    MemorySource* source = static_cast<MemorySource*>(storage);  // failures exit through errors
    source->manager.init_source = InitSource;
    source->manager.fill_input_buffer = FillInputBuffer;
    source->manager.skip_input_data = SkipInputData;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermSource;
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    source->block = data;
    source->blockBytes = size;
    source->servedBlock = FALSE;
    decompressor->src = &source->manager;
}

// Rows handed to one jpeg_read_scanlines call; libjpeg delivers at most one row group per call,
// so more only saves calls.
constexpr uint32_t ROWS_PER_READ = 16;
// Colour rows are decoded into a block this small, so that they are still in the cache when
// they are copied out.
constexpr size_t STAGING_BYTES = 256 * 1024;
// libjpeg's vector colour converters stream rows that start on a vector boundary past the cache;
// staged rows start this far off one, so their stores stay in the cache for the copy.
constexpr size_t STAGING_OFFSET = 4;
// Output at least this large is written past the cache: it is far larger than any cache, so
// whatever reads it next reads it from memory either way.
constexpr size_t STREAMING_BYTES = size_t(16) << 20;

// Pages mapped for writing ahead of the rows being decoded.
constexpr size_t MAP_AHEAD_BYTES = size_t(4) << 20;

// Colour output: libjpeg's rows in a staging block from its image pool, then copied out. The
// rows come as blue, green, red and a filler byte; stored little-endian as (R << 16) + (G << 8)
// + B, only the filler byte changes, to 0.
struct ColourStaging {
    uint8_t* block = nullptr;
    uint32_t rows = 0;
};

// Fails through error_exit when libjpeg's pool is exhausted.
ColourStaging AllocateStaging(j_decompress_ptr decompressor, uint32_t pitch) {
    ColourStaging staging;
    staging.rows = uint32_t(STAGING_BYTES / pitch);
    if (staging.rows > ROWS_PER_READ) staging.rows = ROWS_PER_READ;
    if (staging.rows == 0) staging.rows = 1;
    void* storage =
        (*decompressor->mem->alloc_large)(reinterpret_cast<j_common_ptr>(decompressor), JPOOL_IMAGE,
                                          size_t(staging.rows) * pitch + STAGING_OFFSET);
    staging.block = static_cast<uint8_t*>(storage) + STAGING_OFFSET;
    return staging;
}

// Holds the recovery point. Its only state that outlives a long jump is in *call and *image,
// neither of which lives in this frame. On failure the pixel buffer, if allocated, stays with
// the record; *call is destroyed by the caller on both paths. With a destination, the rows go
// where it says instead of into a buffer of the record's own (S_FALSE when it declines).
HRESULT Decompress(JpegCall* call, DecodedImage* image, const uint8_t* data, uint32_t size,
                   const JpegDestination* destination) {
    if (setjmp(call->errors.recoveryPoint)) return E_FAIL;
    j_decompress_ptr decompressor = &call->decompressor;
    jpeg_create_decompress(decompressor);
    call->progress.progress_monitor = LimitScans;
    decompressor->progress = &call->progress;
    InstallMemorySource(decompressor, data, size);
    jpeg_read_header(decompressor, TRUE);  // an unusable stream fails later through error_exit
    // Refused before libjpeg sizes its buffers, which can grow with the whole image, and before
    // it decodes a picture the data could not describe.
    if (!IsWithinImageCap(decompressor->image_width, decompressor->image_height)) return E_FAIL;
    if (FrameBlocks(*decompressor) > uint64_t(size) * MAX_BLOCKS_PER_INPUT_BYTE) return E_FAIL;
    // Colour (libjpeg's default output for every three-component stream) is asked for as blue,
    // green, red and a filler byte: the same samples, already in the order of the output pixels.
    const bool colour = decompressor->out_color_space == JCS_RGB;
    if (colour) decompressor->out_color_space = JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(decompressor);

    const uint32_t width = decompressor->output_width;
    const uint32_t height = decompressor->output_height;
    const int components = decompressor->output_components;
    // Greyscale or colour; CMYK and YCCK (four components of their own) are not read.
    if (colour ? components != 4 : components != 1) return E_FAIL;
    if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return E_FAIL;
    uint32_t pitch;
    uint32_t pixelBytes;
    if (!CheckedMul(width, colour ? 4 : 1, &pitch)) return E_FAIL;
    if (!CheckedMul(pitch, height, &pixelBytes)) return E_FAIL;  // refused, never short

    image->format = colour ? D3DFMT_X8R8G8B8 : D3DFMT_L8;
    image->pitch = pitch;
    image->rect = RECT{0, 0, int32_t(width), int32_t(height)};
    uint8_t* out = nullptr;
    uint32_t outPitch = pitch;
    uint8_t filler = 0;
    // The destination is asked before jpeg_start_decompress, which decodes every scan of a
    // progressive stream: one that declines then costs no more than the header.
    if (destination) {
        D3DFORMAT format = image->format;
        out = destination->prepare(destination->context, width, height, &format, &outPitch);
        if (!out) return S_FALSE;
        if (outPitch < pitch) return E_FAIL;
        if (colour && format == D3DFMT_A8R8G8B8) {
            filler = 0xFF;
        } else if (format != image->format) {
            return E_FAIL;
        }
    }
    jpeg_start_decompress(decompressor);
    if (decompressor->output_width != width || decompressor->output_height != height ||
        decompressor->output_components != components) {
        return E_FAIL;
    }

    // Pages of the record's own buffer are mapped for writing a stretch of rows at a time, just
    // ahead of the rows libjpeg is about to deliver, rather than fault by fault; a stream that
    // fails part-way has committed little beyond the rows it really produced. A destination's
    // memory is its owner's.
    size_t mappedBytes = 0;
    if (destination) {
        mappedBytes = SIZE_MAX;
    } else {
        const HRESULT hr = AllocatePixels(image, pixelBytes);
        if (FAILED(hr)) return hr;
        out = image->pixels;
    }

    // Greyscale rows are the L8 layout already and go straight into the output; colour rows are
    // staged and copied out with their filler bytes set.
    const ColourStaging staging = colour ? AllocateStaging(decompressor, pitch) : ColourStaging{};
    const bool streaming = pixelBytes >= STREAMING_BYTES;
    JSAMPROW rows[ROWS_PER_READ];
    while (decompressor->output_scanline < height) {
        const uint32_t first = decompressor->output_scanline;
        const uint32_t left = height - first;
        const uint32_t most = colour ? staging.rows : ROWS_PER_READ;
        const uint32_t wanted = left < most ? left : most;
        const size_t rowsEnd = size_t(first + wanted) * pitch;
        if (rowsEnd > mappedBytes) {
            const size_t stretchEnd = std::min<size_t>(pixelBytes, rowsEnd + MAP_AHEAD_BYTES);
            MapPagesForWriting(out + mappedBytes, stretchEnd - mappedBytes);
            mappedBytes = stretchEnd;
        }
        uint8_t* target = colour ? staging.block : out + size_t(first) * outPitch;
        const uint32_t targetPitch = colour ? pitch : outPitch;
        for (uint32_t i = 0; i < wanted; ++i) rows[i] = target + size_t(i) * targetPitch;
        // The source never suspends, so a call that delivers no row is a broken stream.
        const uint32_t read = jpeg_read_scanlines(decompressor, rows, wanted);
        if (read == 0 || read > wanted) return E_FAIL;
        if (colour && outPitch == pitch) {
            CopyWithFiller(staging.block, out + size_t(first) * pitch, size_t(read) * width, filler,
                           streaming);
        } else if (colour) {
            for (uint32_t i = 0; i < read; ++i) {
                CopyWithFiller(staging.block + size_t(i) * pitch,
                               out + size_t(first + i) * outPitch, width, filler, streaming);
            }
        }
    }
    jpeg_finish_decompress(decompressor);
    return S_OK;
}

}  // namespace

HRESULT DecodeJpeg(DecodedImage* image, const uint8_t* data, uint32_t size) {
    JpegCall call = {};  // a null memory manager: destroying before creation is harmless
    call.decompressor.err = jpeg_std_error(&call.errors.manager);
    call.errors.manager.error_exit = ExitToRecoveryPoint;
    call.errors.manager.output_message = DiscardMessage;
    const HRESULT hr = Decompress(&call, image, data, size, nullptr);
    jpeg_destroy_decompress(&call.decompressor);  // the one clean-up, after success or a jump
    return hr;
}

HRESULT DecodeJpegInto(const uint8_t* data, uint32_t size, const JpegDestination& destination) {
    DecodedImage image;  // holds the stream's size and format only
    JpegCall call = {};
    call.decompressor.err = jpeg_std_error(&call.errors.manager);
    call.errors.manager.error_exit = ExitToRecoveryPoint;
    call.errors.manager.output_message = DiscardMessage;
    const HRESULT hr = Decompress(&call, &image, data, size, &destination);
    jpeg_destroy_decompress(&call.decompressor);
    return hr;
}
