// tests/codecs/JpegDecoderTest.cpp
// DecodeJpeg against libjpeg's own decode of the same bytes: streams made here with libjpeg's
// compressor (grey, colour, progressive, restart markers, CMYK), cut short and corrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/image/Decoders.h"
#include "tests/images/JpegFiles.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/Fixtures.h"

#include <jpeglib.h>  // after the platform types, whose TRUE and FALSE it leaves alone

namespace {

struct TestErrors {
    jpeg_error_mgr manager;
    std::jmp_buf recoveryPoint;
};

void TestErrorExit(j_common_ptr common) {
    std::longjmp(reinterpret_cast<TestErrors*>(common->err)->recoveryPoint, 1);
}
void TestDiscard(j_common_ptr) {}

struct EncodeOptions {
    uint32_t width = 19;
    uint32_t height = 13;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    bool progressive = false;
    unsigned restartInterval = 0;
    int quality = 90;
    int lumaH = 2, lumaV = 2;  // sampling factors of the first component (2 x 2: 4:2:0)
    bool storedAsRgb = false;  // colour kept as red, green, blue instead of YCbCr
    bool solid = false;        // every sample the same: the best case of the compression
};

// A smooth pattern with some edges, so every block carries real coefficients.
std::vector<uint8_t> Samples(const EncodeOptions& o) {
    std::vector<uint8_t> samples(size_t(o.width) * o.height * o.components);
    if (o.solid) {
        std::fill(samples.begin(), samples.end(), 0x5A);
        return samples;
    }
    for (uint32_t y = 0; y < o.height; ++y) {
        for (uint32_t x = 0; x < o.width; ++x) {
            for (int c = 0; c < o.components; ++c) {
                const uint32_t v = (x * 13 + y * 7 + uint32_t(c) * 60 + ((x / 4 + y / 3) % 2) * 90);
                samples[(size_t(y) * o.width + x) * o.components + c] = uint8_t(v);
            }
        }
    }
    return samples;
}

std::vector<uint8_t> Encode(const EncodeOptions& o) {
    JpegOptions options;
    options.width = o.width;
    options.height = o.height;
    options.components = o.components;
    options.quality = o.quality;
    options.storedAsRgb = o.storedAsRgb;
    options.lumaH = o.lumaH;
    options.lumaV = o.lumaV;
    options.progressive = o.progressive;
    options.restartInterval = o.restartInterval;
    const std::vector<uint8_t> samples = Samples(o);
    const size_t rowBytes = size_t(o.width) * o.components;
    return WriteJpeg(options, [&](uint32_t y, uint8_t* row) {
        std::memcpy(row, samples.data() + y * rowBytes, rowBytes);
    });
}

// libjpeg's own decode through its memory source: the samples, or false where libjpeg fails.
struct Reference {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int components = 0;
    std::vector<uint8_t> samples;
};

Reference DecodeWithLibjpeg(const std::vector<uint8_t>& file) {
    Reference ref;
    jpeg_decompress_struct cinfo;
    TestErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = TestErrorExit;
    errors.manager.output_message = TestDiscard;
    if (setjmp(errors.recoveryPoint)) {
        jpeg_destroy_decompress(&cinfo);
        ref.ok = false;
        return ref;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    ref.width = cinfo.output_width;
    ref.height = cinfo.output_height;
    ref.components = cinfo.output_components;
    ref.samples.resize(size_t(ref.width) * ref.height * ref.components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            ref.samples.data() + size_t(cinfo.output_scanline) * ref.width * ref.components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    ref.ok = true;
    return ref;
}

// The layout the decoder promises, built from libjpeg's samples.
std::vector<uint8_t> ExpectedPixels(const Reference& ref) {
    if (ref.components == 1) return ref.samples;
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < ref.samples.size(); i += 3) {
        pixels.push_back(ref.samples[i + 2]);  // blue, green, red, then a top byte of 0
        pixels.push_back(ref.samples[i + 1]);
        pixels.push_back(ref.samples[i + 0]);
        pixels.push_back(0);
    }
    return pixels;
}

HRESULT Decode(DecodedImage* image, const std::vector<uint8_t>& file) {
    return DecodeJpeg(image, file.data(), uint32_t(file.size()));
}

// Decodes file and checks the outcome against libjpeg's own: the same success and exact bytes.
void ExpectSameAsLibjpeg(const std::vector<uint8_t>& file) {
    const Reference ref = DecodeWithLibjpeg(file);
    DecodedImage image;
    const HRESULT hr = Decode(&image, file);
    ASSERT_EQ(ref.ok ? S_OK : E_FAIL, hr);
    if (!ref.ok) return;
    ASSERT_TRUE(ref.components == 1 || ref.components == 3);
    EXPECT_EQ(ref.components == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8, image.format);
    EXPECT_EQ(ref.width * (ref.components == 1 ? 1 : 4), image.pitch);
    EXPECT_EQ(0, image.rect.left);
    EXPECT_EQ(0, image.rect.top);
    EXPECT_EQ(int32_t(ref.width), image.rect.right);
    EXPECT_EQ(int32_t(ref.height), image.rect.bottom);
    EXPECT_EQ(1u, image.ownsPixels);
    EXPECT_EQ(nullptr, image.palette);
    EXPECT_EQ(nullptr, image.nextLevel);
    const std::vector<uint8_t> expected = ExpectedPixels(ref);
    ASSERT_EQ(0, std::memcmp(expected.data(), image.pixels, expected.size()));
}

}  // namespace

TEST(JpegDecoder, DecodesLikeLibjpegForEveryKindOfStream) {
    const struct {
        const char* why;
        EncodeOptions options;
    } cases[] = {
        {"baseline grey", {.components = 1}},
        {"baseline colour", {}},
        {"one pixel", {.width = 1, .height = 1}},
        {"progressive colour", {.progressive = true}},
        {"progressive grey", {.components = 1, .progressive = true}},
        {"restart marker every MCU", {.restartInterval = 1}},
        {"wide and flat", {.width = 300, .height = 2, .quality = 50}},
        // libjpeg writes these straight into the output rows, several rows per call: every
        // sampling, both colour spaces and heights that do not fill the last call of rows.
        {"4:4:4", {.width = 45, .height = 35, .lumaH = 1, .lumaV = 1}},
        {"4:2:2", {.width = 45, .height = 35, .lumaH = 2, .lumaV = 1}},
        {"4:4:0", {.width = 45, .height = 35, .lumaH = 1, .lumaV = 2}},
        {"stored as red, green, blue", {.width = 45, .height = 35, .storedAsRgb = true}},
        {"odd width, many row groups", {.width = 333, .height = 97}},
        {"one column", {.width = 1, .height = 50}},
        {"progressive, odd size", {.width = 101, .height = 67, .progressive = true}},
        {"grey, many rows", {.width = 33, .height = 70, .components = 1}},
        // Colour rows are staged a few at a time (fewer for wider rows) and copied out; output
        // of 16 MiB or more is copied past the cache.
        {"rows staged three at a time", {.width = 20000, .height = 21}},
        {"widest rows, staged two at a time", {.width = 32768, .height = 5, .quality = 50}},
        {"large enough to stream", {.width = 2048, .height = 2048, .quality = 75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto file = Encode(c.options);
        ASSERT_TRUE(DecodeWithLibjpeg(file).ok);
        ExpectSameAsLibjpeg(file);
    }
}

TEST(JpegDecoder, GreyIsL8WithoutRowPadding) {
    const auto file = Encode({.width = 7, .height = 3, .components = 1});
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    EXPECT_EQ(D3DFMT_L8, image.format);
    EXPECT_EQ(7u, image.pitch);
}

TEST(JpegDecoder, ColourPixelsHaveATopByteOfZero) {
    const auto file = Encode({});
    DecodedImage image;
    ASSERT_EQ(S_OK, Decode(&image, file));
    ASSERT_EQ(D3DFMT_X8R8G8B8, image.format);
    for (int32_t i = 0; i < image.rect.right * image.rect.bottom; ++i) {
        ASSERT_EQ(0, image.pixels[4 * i + 3]) << "pixel " << i;
    }
}

TEST(JpegDecoder, RefusesCmykAndDataThatIsNotJpeg) {
    const auto cmyk = Encode({.components = 4});
    ASSERT_TRUE(DecodeWithLibjpeg(cmyk).ok);  // libjpeg reads it; the decoder does not
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
    const std::vector<uint8_t> soiOnly = {0xFF, 0xD8};
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const struct {
        const char* why;
        std::vector<uint8_t> file;
    } cases[] = {
        {"four output components", cmyk},
        {"no start-of-image marker", text},
        {"a start-of-image marker and nothing else", soiOnly},
        {"a PNG signature", png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DecodedImage image;
        EXPECT_EQ(E_FAIL, Decode(&image, c.file));
    }
    DecodedImage chained;
    EXPECT_EQ(IMGERR_INVALIDDATA,
              DecodeImage(&chained, cmyk.data(), uint32_t(cmyk.size()), nullptr));
}

TEST(JpegDecoder, ReadsPastTheEndEndTheStreamInsteadOfLooping) {
    // Served again from its first byte, this block parses for ever: the application segment's
    // eight data bytes swallow the next copy and the start-of-image marker of the one after,
    // which leaves the stream at another application segment, and so on.
    const std::vector<uint8_t> loops = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x0A};
    // A segment length that runs far past the block: the skip must stop at its end.
    const std::vector<uint8_t> longSegment = {0xFF, 0xD8, 0xFF, 0xE1, 0x7F, 0xFF, 'E', 'x'};
    for (const auto* file : {&loops, &longSegment}) {
        DecodedImage image;
        EXPECT_EQ(E_FAIL, Decode(&image, *file));
    }
}

TEST(JpegDecoder, EveryTruncationEndsLikeLibjpegsOwnDecode) {
    for (const EncodeOptions options :
         {EncodeOptions{.width = 12, .height = 9},
          EncodeOptions{.width = 12, .height = 9, .progressive = true},
          EncodeOptions{.width = 12, .height = 9, .restartInterval = 1}}) {
        const auto file = Encode(options);
        for (size_t length = 1; length < file.size(); ++length) {
            SCOPED_TRACE(length);
            ExpectSameAsLibjpeg(std::vector<uint8_t>(file.begin(), file.begin() + length));
        }
    }
}

TEST(JpegDecoder, CorruptBytesEndLikeLibjpegsOwnDecode) {
    const auto file = Encode({.width = 24, .height = 16});
    for (size_t at = 2; at < file.size(); at += 3) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(file[at] ^ 0x5A)}) {
            SCOPED_TRACE(testing::Message() << "byte " << at << " = " << int(value));
            auto corrupt = file;
            corrupt[at] = value;
            ExpectSameAsLibjpeg(corrupt);
        }
    }
}

// libjpeg's memory comes from the failing allocator too (tests/support): a failure of any
// allocation ends in E_OUTOFMEMORY (the pixel buffer) or E_FAIL (libjpeg's own, through its error
// exit), with no leak, or in exactly the clean run's bytes.
TEST(JpegDecoder, EveryAllocationFailureFailsCleanlyOrGivesTheCleanBytes) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const auto file = Encode({.progressive = progressive});
        DecodedImage clean;
        ASSERT_EQ(S_OK, Decode(&clean, file));
        const std::vector<uint8_t> pixels(clean.pixels,
                                          clean.pixels + size_t(clean.pitch) * clean.rect.bottom);
        uint64_t outOfMemory = 0, libjpegFailures = 0;
        const uint64_t failures = testing_alloc::SweepAllocationFailures(
            [&] {
                DecodedImage image;
                const HRESULT hr = Decode(&image, file);
                return std::make_pair(
                    hr, hr == S_OK && std::equal(pixels.begin(), pixels.end(), image.pixels));
            },
            [&](std::pair<HRESULT, bool> result, uint64_t failedAt) {
                SCOPED_TRACE(testing::Message() << "allocation " << failedAt);
                if (result.first == S_OK) {
                    EXPECT_TRUE(result.second);
                } else {
                    EXPECT_TRUE(result.first == E_OUTOFMEMORY || result.first == E_FAIL);
                    outOfMemory += result.first == E_OUTOFMEMORY;
                    libjpegFailures += result.first == E_FAIL;
                }
                if (failedAt == 0) {
                    EXPECT_EQ(S_OK, result.first);
                }
            });
        EXPECT_EQ(1u, outOfMemory);  // the pixel buffer
        EXPECT_GT(libjpegFailures, 3u);
        EXPECT_GT(failures, outOfMemory + libjpegFailures - 1);
    }
}

TEST(JpegDecoder, FilesFromAnIndependentEncoderDecodeLikeLibjpeg) {
    const std::vector<Fixture> cases = FixturesOf({"jpg"});
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = ReadFixture(c.file);
        ASSERT_FALSE(file.empty());
        DecodedImage image;
        ASSERT_EQ(c.refused ? E_FAIL : S_OK, Decode(&image, file));
        if (!c.refused) {
            EXPECT_EQ(c.format, image.format);
            EXPECT_EQ(LONG(c.width), image.rect.right);
            EXPECT_EQ(LONG(c.height), image.rect.bottom);
            EXPECT_EQ("libjpeg", c.pixels);
            ExpectSameAsLibjpeg(file);
        }
        for (size_t length = 1; length < file.size(); length += 7) {
            SCOPED_TRACE(length);
            const std::vector<uint8_t> cut(file.begin(), file.begin() + length);
            if (!c.refused) {
                ExpectSameAsLibjpeg(cut);
            } else {
                DecodedImage refused;
                EXPECT_EQ(E_FAIL, Decode(&refused, cut));
            }
        }
    }
}

TEST(JpegDecoder, EmptyBlockIsRefusedWithoutReadingIt) {
    // A whole stream lies behind the pointer, but the block is 0 bytes long: libjpeg must meet an
    // end of data at once, never the bytes the block does not hold.
    const auto file = Encode({});
    DecodedImage image;
    EXPECT_EQ(E_FAIL, DecodeJpeg(&image, file.data(), 0));
    EXPECT_EQ(nullptr, image.pixels);
}

namespace {

uint32_t BigEndian16(const std::vector<uint8_t>& file, size_t at) {
    return uint32_t(file[at]) << 8 | file[at + 1];
}

// Offset of the first marker segment whose code is in [first, last] (its 0xFF byte), or 0; the
// walk stops at the first scan, whose data has no length.
size_t FindSegment(const std::vector<uint8_t>& file, uint8_t first, uint8_t last) {
    for (size_t at = 2; at + 4 <= file.size();) {
        if (file[at + 1] >= first && file[at + 1] <= last) return at;
        if (file[at + 1] == 0xDA) break;
        at += 2 + BigEndian16(file, at + 2);
    }
    ADD_FAILURE() << "no marker " << int(first);
    return 0;
}

// The frame header claims width x height; nothing else changes.
std::vector<uint8_t> ClaimingSize(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
    const size_t frame = FindSegment(file, 0xC0, 0xC2);  // baseline, extended or progressive
    file[frame + 5] = uint8_t(height >> 8);
    file[frame + 6] = uint8_t(height);
    file[frame + 7] = uint8_t(width >> 8);
    file[frame + 8] = uint8_t(width);
    return file;
}

// The first scan header (marker, length, components and spectral selection) repeated count
// times before the end of the image, each repetition a scan without data.
std::vector<uint8_t> WithRepeatedScans(std::vector<uint8_t> file, uint32_t count) {
    const size_t scan = FindSegment(file, 0xDA, 0xDA);
    const std::vector<uint8_t> header(file.begin() + long(scan),
                                      file.begin() + long(scan + 2 + BigEndian16(file, scan + 2)));
    std::vector<uint8_t> repeated;
    for (uint32_t i = 0; i < count; ++i)
        repeated.insert(repeated.end(), header.begin(), header.end());
    file.insert(file.end() - 2, repeated.begin(), repeated.end());
    return file;
}

// The result, and whether the pixel buffer was asked for.
std::pair<HRESULT, bool> DecodeNotingPixels(const std::vector<uint8_t>& file) {
    DecodedImage image;
    const HRESULT hr = Decode(&image, file);
    return {hr, image.ownsPixels != 0};
}

}  // namespace

// A frame claiming far more blocks than its entropy-coded data could describe is refused before
// the pixel buffer exists; the same stream with its real size, and the claim just within the
// data's reach, decode.
TEST(JpegDecoder, FramesClaimingMoreThanTheirDataDescribesAreRefusedBeforeAllocating) {
    for (const bool progressive : {false, true}) {
        for (const int components : {1, 3}) {
            SCOPED_TRACE(testing::Message()
                         << "progressive " << progressive << ", components " << components);
            const std::vector<uint8_t> file = Encode(
                {.width = 16, .height = 16, .components = components, .progressive = progressive});
            for (const auto& [w, h] :
                 {std::pair{32768u, 32768u}, {32768u, 16384u}, {8192u, 8192u}}) {
                EXPECT_EQ(std::make_pair(E_FAIL, false),
                          DecodeNotingPixels(ClaimingSize(file, w, h)));
            }
            ExpectSameAsLibjpeg(file);
        }
    }
    // 8 blocks a byte: a grey stream of n bytes may claim up to 8n blocks.
    const std::vector<uint8_t> grey = Encode({.width = 16, .height = 16, .components = 1});
    const uint32_t side = 8 * uint32_t(std::sqrt(8.0 * double(grey.size())));
    ExpectSameAsLibjpeg(ClaimingSize(grey, side, side));
    EXPECT_EQ(std::make_pair(E_FAIL, false),
              DecodeNotingPixels(ClaimingSize(grey, side + 64, side + 64)));
}

// Each scan is a pass over every block: a stream repeating its scans is stopped at 500 scans,
// and one within the limit decodes as libjpeg decodes it.
TEST(JpegDecoder, ScanBombsAreStoppedAtTheScanLimit) {
    const std::vector<uint8_t> file =
        Encode({.width = 64, .height = 64, .components = 3, .progressive = true});
    ExpectSameAsLibjpeg(WithRepeatedScans(file, 400));
    DecodedImage image;
    EXPECT_EQ(E_FAIL, Decode(&image, WithRepeatedScans(file, 2000)));
}

// The best case of the compression, a solid 4096 x 4096 picture, stays within the data's reach.
TEST(JpegDecoder, SolidLargePicturesStillLoad) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const std::vector<uint8_t> file = Encode({.width = 4096,
                                                  .height = 4096,
                                                  .components = 3,
                                                  .progressive = progressive,
                                                  .solid = true});
        DecodedImage image;
        ASSERT_EQ(S_OK, Decode(&image, file));
        EXPECT_EQ(4096, image.rect.bottom);
    }
    const std::vector<uint8_t> grey =
        Encode({.width = 4096, .height = 4096, .components = 1, .solid = true});
    DecodedImage image;
    EXPECT_EQ(S_OK, Decode(&image, grey));
}
