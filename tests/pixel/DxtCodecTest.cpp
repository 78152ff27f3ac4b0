// tests/pixel/DxtCodecTest.cpp
// DxtCodec: rows through the block-row cache into exact blocks and back, premultiplied alpha,
// replication on tiny surfaces, when stored blocks are read before writing, write-back on
// leaving a block row and on destruction, and missing buffers.
#include "pixel/DxtCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pixel/DxtDecoders.h"
#include "pixel/DxtEncoders.h"
#include "pixel/DxtRgb565.h"
#include "tests/support/CpuMasks.h"
#include "tests/support/FailingAllocator.h"

namespace {

constexpr float F255 = std::bit_cast<float>(0x3B808081u);
constexpr uint32_t PITCH_PADDING = 24;  // rows of blocks are not packed tightly

uint32_t BlockBytes(D3DFORMAT format) {
    return format == D3DFMT_DXT1 ? 8 : 16;
}

// A DXT surface or volume in memory; the box defaults to the whole resource.
struct DxtSurface {
    DxtSurface(D3DFORMAT format_, uint32_t width_, uint32_t height_, uint32_t depth_ = 1)
        : format(format_), width(width_), height(height_), depth(depth_) {
        rowPitch = (width + 3) / 4 * BlockBytes(format) + PITCH_PADDING;
        slicePitch = depth > 1 ? rowPitch * ((height + 3) / 4) + 40 : 0;
        const uint32_t sliceBytes = depth > 1 ? slicePitch : rowPitch * ((height + 3) / 4);
        memory.assign(size_t(sliceBytes) * depth, 0xCD);
        box = {0, 0, width, height, 0, depth};
    }
    PixelRegion Region() {
        PixelRegion r{};
        r.pixels = memory.data();
        r.format = format;
        r.rowPitch = rowPitch;
        r.slicePitch = slicePitch;
        r.bounds = {0, 0, width, height, 0, depth};
        r.box = box;
        r.colorKey = colorKey;
        return r;
    }
    uint8_t* Block(uint32_t bx, uint32_t by, uint32_t z = 0) {
        return memory.data() + size_t(z) * slicePitch + size_t(by) * rowPitch +
               size_t(bx) * BlockBytes(format);
    }
    D3DFORMAT format;
    uint32_t width, height, depth;
    uint32_t rowPitch, slicePitch;
    D3DBOX box;
    D3DCOLOR colorKey = 0;
    std::vector<uint8_t> memory;
};

std::string Hex(const uint8_t* bytes, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    return Hex(bytes.data(), bytes.size());
}

std::vector<ColorF> Row(uint32_t n, ColorF c) {
    return std::vector<ColorF>(n, c);
}

void WriteAll(DxtSurface& s, ColorF c) {
    DxtCodec codec(s.Region());
    const auto row = Row(codec.width, c);
    for (uint32_t z = 0; z < codec.depth; ++z) {
        for (uint32_t y = 0; y < codec.height; ++y) codec.EncodeRow(y, z, row.data());
    }
}

// Stores a DXT3 block of black pixels with alpha nibble nibbles[r][c] at (bx, by).
void PutAlphaBlock(DxtSurface& s, uint32_t bx, uint32_t by, uint32_t alphaNibble) {
    uint32_t pixels[16];
    for (auto& p : pixels) p = alphaNibble * 17 << 24;
    EncodeExplicitAlphaBlock(pixels, s.Block(bx, by));
}

// The 16 alpha nibbles of a DXT3 block, pixel 4r + c.
std::array<uint32_t, 16> AlphaNibbles(const uint8_t* block) {
    std::array<uint32_t, 16> n;
    for (int r = 0; r < 4; ++r) {
        const uint32_t word = block[2 * r] | block[2 * r + 1] << 8;
        for (int c = 0; c < 4; ++c) n[4 * r + c] = (word >> (4 * c)) & 15;
    }
    return n;
}

void ExpectSame(const ColorF& got, const ColorF& want) {
    EXPECT_EQ(std::bit_cast<uint32_t>(got.r), std::bit_cast<uint32_t>(want.r)) << got.r;
    EXPECT_EQ(std::bit_cast<uint32_t>(got.g), std::bit_cast<uint32_t>(want.g)) << got.g;
    EXPECT_EQ(std::bit_cast<uint32_t>(got.b), std::bit_cast<uint32_t>(want.b)) << got.b;
    EXPECT_EQ(std::bit_cast<uint32_t>(got.a), std::bit_cast<uint32_t>(want.a)) << got.a;
}

TEST(DxtCodec, ConstructionFromTheRegion) {
    DxtSurface s(D3DFMT_DXT1, 16, 8);
    s.box = {5, 1, 11, 7, 0, 1};
    DxtCodec codec(s.Region());
    EXPECT_EQ(codec.isPixelAddressable, 0u);
    EXPECT_EQ(codec.codecClass, CODEC_CLASS_COLOR);
    EXPECT_EQ(codec.pixels, s.memory.data()) << "DXT pixels stay at the resource start";
    EXPECT_EQ(codec.box.Left, 5u) << "and the box stays absolute";
    EXPECT_EQ(codec.width, 6u);
    EXPECT_EQ(codec.alignedLeft, 4u);
    EXPECT_EQ(codec.alignedRight, 12u);
    EXPECT_EQ(codec.alignedWidth, 8u);
    EXPECT_EQ(codec.buffersValid, 1u);
    EXPECT_EQ(codec.dirty, 0u);
    EXPECT_EQ(codec.replicate, 0u);
    EXPECT_EQ(codec.xMask, 3u);
    EXPECT_EQ(codec.yMask, 3u);
}

TEST(DxtCodec, ReplicateMasksFromTheSurfaceSize) {
    const struct {
        uint32_t width, height, xMask, yMask, replicate;
    } cases[] = {
        {1, 1, 0, 0, 1}, {2, 2, 1, 1, 1}, {3, 3, 3, 3, 0},  {4, 4, 3, 3, 0},
        {1, 8, 0, 3, 1}, {8, 2, 3, 1, 1}, {5, 17, 3, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        DxtSurface s(D3DFMT_DXT5, c.width, c.height);
        DxtCodec codec(s.Region());
        EXPECT_EQ(codec.xMask, c.xMask);
        EXPECT_EQ(codec.yMask, c.yMask);
        EXPECT_EQ(codec.replicate, c.replicate);
    }
}

TEST(DxtCodec, SolidRedInEveryFormat) {
    const std::string red = "00 F8 00 F8 00 00 00 00";
    const struct {
        D3DFORMAT format;
        std::string block;
    } cases[] = {
        {D3DFMT_DXT1, red},
        {D3DFMT_DXT2, "FF FF FF FF FF FF FF FF " + red},
        {D3DFMT_DXT3, "FF FF FF FF FF FF FF FF " + red},
        {D3DFMT_DXT4, "FF FF 00 00 00 00 00 00 " + red},
        {D3DFMT_DXT5, "FF FF 00 00 00 00 00 00 " + red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        DxtSurface s(c.format, 8, 4);
        WriteAll(s, {1.0f, 0.0f, 0.0f, 1.0f});
        EXPECT_EQ(Hex(s.Block(0, 0), BlockBytes(c.format)), c.block);
        EXPECT_EQ(Hex(s.Block(1, 0), BlockBytes(c.format)), c.block);
        DxtCodec codec(s.Region());
        for (uint32_t y = 0; y < 4; ++y) {
            std::vector<ColorF> out = Row(8, {9, 9, 9, 9});
            codec.DecodeRow(y, 0, out.data());
            for (const ColorF& p : out) ExpectSame(p, {1.0f, 0.0f, 0.0f, 1.0f});
        }
    }
}

TEST(DxtCodec, PremultipliedFormatsStoreColourTimesAlpha) {
    // (1, 0.5, 0, 0.5) goes to the encoder as 128, 64, 0, 128 for DXT2 and DXT4 (R5G6B5 0x8200)
    // and as 255, 128, 0, 128 for DXT3 and DXT5 (0xFC00).
    const struct {
        D3DFORMAT format;
        std::string block;
    } cases[] = {
        {D3DFMT_DXT2, "88 88 88 88 88 88 88 88 00 82 00 82 00 00 00 00"},
        {D3DFMT_DXT3, "88 88 88 88 88 88 88 88 00 FC 00 FC 00 00 00 00"},
        {D3DFMT_DXT4, "80 80 00 00 00 00 00 00 00 82 00 82 00 00 00 00"},
        {D3DFMT_DXT5, "80 80 00 00 00 00 00 00 00 FC 00 FC 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        DxtSurface s(c.format, 4, 4);
        WriteAll(s, {1.0f, 0.5f, 0.0f, 0.5f});
        EXPECT_EQ(Hex(s.Block(0, 0), 16), c.block);
    }

    // Reading the DXT2 block back divides by alpha: 0x8200 is (132, 65, 0), alpha nibble 8 is 136.
    DxtSurface s(D3DFMT_DXT2, 4, 4);
    WriteAll(s, {1.0f, 0.5f, 0.0f, 0.5f});
    DxtCodec codec(s.Region());
    ColorF out[4];
    codec.DecodeRow(0, 0, out);
    const float a = 136.0f * F255;
    ExpectSame(out[3], {(132.0f * F255) / a, (65.0f * F255) / a, 0.0f, a});
}

TEST(DxtCodec, UnpremultiplyOnRead) {
    // DXT4 block: alpha codes 0 (255), 1 (0), 2 (218); colour indices 0 (white) and 1 (0x8410:
    // 132, 130, 132).
    uint8_t block[16] = {255, 0};
    const uint32_t alphaCodes[4] = {0, 1, 2, 2};
    const uint32_t colorIndices[4] = {0, 0, 0, 1};
    uint64_t bits = 0;
    uint32_t indices = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= uint64_t(alphaCodes[i]) << (3 * i);
        indices |= colorIndices[i] << (2 * i);
    }
    for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(bits >> (8 * i));
    const uint8_t colorHalf[8] = {0xFF, 0xFF, 0x10, 0x84, uint8_t(indices), 0, 0, 0};
    std::memcpy(block + 8, colorHalf, 8);

    const float a218 = 218.0f * F255;
    const struct {
        D3DFORMAT format;
        ColorF pixels[4];
    } cases[] = {
        {D3DFMT_DXT4,
         {{1, 1, 1, 1},
          {0, 0, 0, 0},     // alpha 0: black
          {1, 1, 1, a218},  // channels at or above alpha: 1
          {(132.0f * F255) / a218, (130.0f * F255) / a218, (132.0f * F255) / a218, a218}}},
        {D3DFMT_DXT5,
         {{1, 1, 1, 1},
          {1, 1, 1, 0},
          {1, 1, 1, a218},
          {132.0f * F255, 130.0f * F255, 132.0f * F255, a218}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        DxtSurface s(c.format, 4, 4);
        std::memcpy(s.Block(0, 0), block, 16);
        DxtCodec codec(s.Region());
        ColorF out[4];
        codec.DecodeRow(0, 0, out);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            ExpectSame(out[i], c.pixels[i]);
        }
    }
}

TEST(DxtCodec, TinySurfacesFillTheirBlockWithCopies) {
    // Each pixel gets its own alpha nibble; the block must hold pixel (r & yMask, c & xMask).
    const struct {
        uint32_t width, height, xMask, yMask;
    } cases[] = {{1, 1, 0, 0}, {2, 2, 1, 1}, {1, 4, 0, 3}, {4, 2, 3, 1}, {2, 3, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        DxtSurface s(D3DFMT_DXT3, c.width, c.height);
        {
            DxtCodec codec(s.Region());
            for (uint32_t y = 0; y < c.height; ++y) {
                std::vector<ColorF> row(c.width);
                for (uint32_t x = 0; x < c.width; ++x) {
                    row[x] = {0, 0, 0, float(1 + 4 * y + x) * 17.0f * F255};
                }
                codec.EncodeRow(y, 0, row.data());
            }
        }
        const auto nibbles = AlphaNibbles(s.Block(0, 0));
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t col = 0; col < 4; ++col) {
                // A 3-pixel side is not replicated: its fourth row or column keeps what was read.
                if ((r & c.yMask) >= c.height || (col & c.xMask) >= c.width) continue;
                EXPECT_EQ(nibbles[4 * r + col], 1 + 4 * (r & c.yMask) + (col & c.xMask))
                    << "pixel " << r << "," << col;
            }
        }
    }

    // DXT1 2x2 of white and black on the diagonal: the block is a checkerboard.
    DxtSurface s(D3DFMT_DXT1, 2, 2);
    {
        DxtCodec codec(s.Region());
        const ColorF w = {1, 1, 1, 1}, k = {0, 0, 0, 1};
        const ColorF row0[2] = {w, k}, row1[2] = {k, w};
        codec.EncodeRow(0, 0, row0);
        codec.EncodeRow(1, 0, row1);
    }
    uint32_t pixels[16];
    DecodeColorBlock(s.Block(0, 0), pixels);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels[i], ((i >> 2) ^ i) & 1 ? 0xFF000000u : 0xFFFFFFFFu) << "pixel " << i;
    }

    // DXT1 1x1 red: the solid red block (without the copies the block would mix in garbage).
    DxtSurface one(D3DFMT_DXT1, 1, 1);
    WriteAll(one, {1, 0, 0, 1});
    EXPECT_EQ(Hex(one.Block(0, 0), 8), "00 F8 00 F8 00 00 00 00");
}

// What the cache holds for a row not yet written shows whether the stored blocks were read: a
// skipped read leaves the buffer as it was (zero-filled at first, then the previous block row).
TEST(DxtCodec, WholeNewBlockRowsAreNotRead) {
    DxtSurface s(D3DFMT_DXT3, 8, 8);
    for (uint32_t by = 0; by < 2; ++by) {
        for (uint32_t bx = 0; bx < 2; ++bx) PutAlphaBlock(s, bx, by, 5);
    }
    const ColorF stored = {0, 0, 0, 85.0f * F255};
    const ColorF mark = {0.25f, 0.5f, 0.75f, 0.6f};  // alpha stored as nibble 9
    const auto row = Row(8, {0, 0, 0, 1});
    const auto markRow = Row(8, mark);

    DxtCodec codec(s.Region());
    std::vector<ColorF> out = Row(8, {9, 9, 9, 9});
    codec.EncodeRow(0, 0, row.data());
    codec.DecodeRow(1, 0, out.data());
    ExpectSame(out[0], {0, 0, 0, 0});
    codec.EncodeRow(1, 0, markRow.data());
    for (uint32_t y = 2; y < 4; ++y) codec.EncodeRow(y, 0, row.data());
    codec.EncodeRow(4, 0, row.data());
    codec.DecodeRow(5, 0, out.data());
    ExpectSame(out[7], mark);
    for (uint32_t y = 5; y < 8; ++y) codec.EncodeRow(y, 0, row.data());

    // Back to block row 0, now behind the furthest block row entered: read and merged, so row 1
    // holds what was stored for it rather than the black rows just written.
    codec.EncodeRow(0, 0, row.data());
    codec.DecodeRow(1, 0, out.data());
    EXPECT_EQ(out[3].a, 153.0f * F255);
    EXPECT_NE(out[3].a, stored.a);

    // A box narrower than its blocks reads them for the columns it does not cover.
    DxtSurface narrow(D3DFMT_DXT3, 8, 4);
    PutAlphaBlock(narrow, 0, 0, 5);
    narrow.box = {1, 0, 4, 4, 0, 1};
    DxtCodec narrowCodec(narrow.Region());
    narrowCodec.EncodeRow(0, 0, row.data());
    ColorF three[3];
    narrowCodec.DecodeRow(1, 0, three);
    ExpectSame(three[0], stored);
}

TEST(DxtCodec, PartlyCoveredBlockRowsAreReadAndMerged) {
    // Box (0, 2)-(8, 6): both block rows are read, so rows 0, 1, 6 and 7 keep their stored alpha
    // (nibble 5) and rows 2-5 take the new one (nibble 12).
    DxtSurface s(D3DFMT_DXT3, 8, 8);
    for (uint32_t by = 0; by < 2; ++by) {
        for (uint32_t bx = 0; bx < 2; ++bx) PutAlphaBlock(s, bx, by, 5);
    }
    s.box = {0, 2, 8, 6, 0, 1};
    {
        DxtCodec codec(s.Region());
        const auto row = Row(8, {0, 0, 0, 204.0f * F255});
        codec.EncodeRow(0, 0, row.data());
        std::vector<ColorF> out(8);
        codec.DecodeRow(1, 0, out.data());  // absolute row 3, not yet written: read from memory
        ExpectSame(out[0], {0, 0, 0, 85.0f * F255});
        for (uint32_t y = 0; y < 4; ++y) codec.EncodeRow(y, 0, row.data());
    }
    for (uint32_t by = 0; by < 2; ++by) {
        for (uint32_t bx = 0; bx < 2; ++bx) {
            SCOPED_TRACE(testing::Message() << "block " << bx << "," << by);
            const auto nibbles = AlphaNibbles(s.Block(bx, by));
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t y = 4 * by + i / 4;
                EXPECT_EQ(nibbles[i], (y >= 2 && y < 6) ? 12u : 5u) << "row " << y;
            }
        }
    }
}

TEST(DxtCodec, WritesBackOnLeavingABlockRowAndOnDestruction) {
    DxtSurface s(D3DFMT_DXT1, 4, 8);
    const std::vector<uint8_t> untouched = s.memory;
    const std::string red = "00 F8 00 F8 00 00 00 00";
    const std::string unwritten = Hex(untouched.data(), 8);
    {
        DxtCodec codec(s.Region());
        const auto row = Row(4, {1, 0, 0, 1});
        for (uint32_t y = 0; y < 4; ++y) codec.EncodeRow(y, 0, row.data());
        EXPECT_EQ(Hex(s.memory), Hex(untouched)) << "block row 0 still cached";
        codec.EncodeRow(4, 0, row.data());
        EXPECT_EQ(Hex(s.Block(0, 0), 8), red) << "stored on entering block row 1";
        EXPECT_EQ(Hex(s.Block(0, 1), 8), unwritten);
        EXPECT_EQ(codec.dirty, 1u);
    }
    EXPECT_EQ(Hex(s.Block(0, 1), 8), red) << "stored on destruction";
    // Only blocks were written: the pitch padding is untouched.
    for (uint32_t i = 8; i < s.rowPitch; ++i) EXPECT_EQ(s.memory[i], 0xCD);

    // Decoding alone never writes.
    DxtSurface d(D3DFMT_DXT5, 8, 8);
    const std::vector<uint8_t> before = d.memory;
    {
        DxtCodec codec(d.Region());
        ColorF out[8];
        for (uint32_t y = 0; y < 8; ++y) codec.DecodeRow(y, 0, out);
    }
    EXPECT_EQ(Hex(d.memory), Hex(before));
}

// One access of a codec session: a row written from the next random input, or read.
struct Access {
    bool write;
    uint32_t y, z;
};

// Every row (and slice) of the box in turn, top-down or bottom-up.
std::vector<Access> EveryRow(uint32_t height, uint32_t depth, bool bottomUp) {
    std::vector<Access> script;
    for (uint32_t z = 0; z < depth; ++z) {
        for (uint32_t i = 0; i < height; ++i)
            script.push_back({true, bottomUp ? height - 1 - i : i, z});
    }
    return script;
}

// The rows as a filter that finishes them out of order writes them: each row swapped with the
// next now and then, and the first row last (a wrapped filter finishes it with the last).
std::vector<Access> ShuffledRows(uint32_t height, uint32_t seed) {
    std::vector<Access> script;
    std::mt19937 random(seed);
    for (uint32_t y = 1; y < height; ++y) script.push_back({true, y, 0});
    for (size_t i = 0; i + 1 < script.size(); ++i) {
        if (random() % 3 == 0) std::swap(script[i], script[i + 1]);
    }
    script.push_back({true, 0, 0});
    return script;
}

// Writes with reads between them: each row written, then the row below it (not yet written, or
// in the next block row) read, then the row above it read again.
std::vector<Access> WritesAndReads(uint32_t height) {
    std::vector<Access> script;
    for (uint32_t y = 0; y < height; ++y) {
        script.push_back({true, y, 0});
        if (y + 1 < height) script.push_back({false, y + 1, 0});
        if (y > 0) script.push_back({false, y - 1, 0});
    }
    return script;
}

// Runs the script on a copy of the surface; the stored bytes afterwards and every row read.
std::vector<uint8_t> RunSession(const DxtSurface& surface, const std::vector<Access>& script,
                                bool plain, std::vector<ColorF>* reads) {
    DxtSurface s = surface;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(-0.1f, 1.1f);  // some clamped
    {
        DxtCodec codec(s.Region());
        codec.plainRowPath = plain;
        std::vector<ColorF> row(codec.width);
        for (const Access& a : script) {
            if (a.write) {
                for (ColorF& c : row)
                    c = {value(random), value(random), value(random), value(random)};
                codec.EncodeRow(a.y, a.z, row.data());
            } else {
                codec.DecodeRow(a.y, a.z, row.data());
                reads->insert(reads->end(), row.begin(), row.end());
            }
        }
    }
    return s.memory;
}

// The fast row path (reads put off and skipped where the written rows cover the blocks, the
// cache converted in AVX2 lanes) against the plain one, byte for byte, over sizes around the
// block, boxes with edges inside blocks, and writing orders: top-down, bottom-up, one row alone,
// out of order with block rows revisited, twice over, and mixed with reads.
TEST(DxtCodec, FastRowPathMatchesThePlainOne) {
    const D3DFORMAT formats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
    const uint32_t sizes[] = {1, 2, 3, 4, 5, 17};
    UnderEachCpuMask(CPU_AVX2, [&] {
        for (D3DFORMAT format : formats) {
            for (uint32_t w : sizes) {
                for (uint32_t h : sizes) {
                    const D3DBOX boxes[] = {
                        {0, 0, w, h, 0, 1},
                        {w / 3, h / 3, w - w / 4, h - h / 4, 0, 1},  // edges inside blocks
                        {w > 4 ? 4u : 0u, 0, w, h, 0, 1},            // left edge on a block
                    };
                    for (const D3DBOX& box : boxes) {
                        DxtSurface s(format, w, h);
                        std::mt19937 random(w * 131 + h);
                        for (uint8_t& b : s.memory) b = uint8_t(random());
                        s.box = box;
                        const uint32_t bh = box.Bottom - box.Top;
                        std::vector<Access> twice = EveryRow(bh, 1, false);
                        twice.insert(twice.end(), twice.begin(), twice.end());
                        const struct {
                            const char* why;
                            std::vector<Access> script;
                        } cases[] = {
                            {"top-down", EveryRow(bh, 1, false)},
                            {"bottom-up", EveryRow(bh, 1, true)},
                            {"one row alone", {{true, bh / 2, 0}}},
                            {"out of order", ShuffledRows(bh, w + h)},
                            {"twice over", twice},
                            {"with reads", WritesAndReads(bh)},
                        };
                        for (const auto& c : cases) {
                            SCOPED_TRACE(testing::Message()
                                         << c.why << ", format " << format << ", " << w << "x" << h
                                         << ", box " << box.Left << "," << box.Top << "-"
                                         << box.Right << "," << box.Bottom);
                            std::vector<ColorF> plainReads, fastReads;
                            const auto plain = RunSession(s, c.script, true, &plainReads);
                            const auto fast = RunSession(s, c.script, false, &fastReads);
                            ASSERT_EQ(Hex(plain), Hex(fast));
                            ASSERT_EQ(plainReads.size(), fastReads.size());
                            for (size_t i = 0; i < plainReads.size(); ++i) {
                                ASSERT_EQ(
                                    0, std::memcmp(&plainReads[i], &fastReads[i], sizeof(ColorF)))
                                    << "read pixel " << i;
                            }
                        }
                    }
                }
            }
        }
        // A volume: both slices, each its own block rows.
        DxtSurface v(D3DFMT_DXT5, 6, 5, 2);
        for (size_t i = 0; i < v.memory.size(); ++i) v.memory[i] = uint8_t(i * 37);
        v.box = {1, 1, 6, 5, 0, 2};
        std::vector<ColorF> plainReads, fastReads;
        const auto script = EveryRow(4, 2, false);
        ASSERT_EQ(Hex(RunSession(v, script, true, &plainReads)),
                  Hex(RunSession(v, script, false, &fastReads)));
    });
}

TEST(DxtCodec, BlocksAddressedByPitchAndSlice) {
    // 8x8x2 DXT1 volume, every block solid in its own colour; a box (4, 4)-(8, 8) of slice 1
    // decodes from block (1, 1) of slice 1 only.
    DxtSurface s(D3DFMT_DXT1, 8, 8, 2);
    for (uint32_t z = 0; z < 2; ++z) {
        for (uint32_t by = 0; by < 2; ++by) {
            for (uint32_t bx = 0; bx < 2; ++bx) {
                uint32_t pixels[16];
                for (auto& p : pixels) p = 0xFF000000 | (z * 0x80 + by * 0x40 + bx * 0x20) << 16;
                EncodeDxt1Block(pixels, s.Block(bx, by, z));
            }
        }
    }
    s.box = {4, 4, 8, 8, 1, 2};
    DxtCodec codec(s.Region());
    ColorF out[4];
    codec.DecodeRow(3, 0, out);
    ExpectSame(out[0], {float(UnpackRgb565(PackRgb565(0xE00000)) >> 16) * F255, 0, 0, 1});

    // Writing slice 1 of the whole volume leaves slice 0 alone.
    DxtSurface v(D3DFMT_DXT1, 4, 4, 2);
    const std::vector<uint8_t> before = v.memory;
    {
        DxtCodec c(v.Region());
        const auto row = Row(4, {0, 1, 0, 1});
        for (uint32_t y = 0; y < 4; ++y) c.EncodeRow(y, 1, row.data());
    }
    EXPECT_EQ(Hex(v.Block(0, 0, 0), 8), Hex(before.data(), 8));
    EXPECT_EQ(Hex(v.Block(0, 0, 1), 8), "E0 07 E0 07 00 00 00 00");
}

TEST(DxtCodec, ColourKeyAppliesToDecodedRows) {
    DxtSurface s(D3DFMT_DXT1, 4, 4);
    WriteAll(s, {1, 0, 0, 1});
    s.colorKey = 0xFFFF0000;
    DxtCodec codec(s.Region());
    ColorF out[4];
    codec.DecodeRow(2, 0, out);
    ExpectSame(out[1], {0, 0, 0, 0});
}

TEST(DxtCodec, EncodeRowClampsToTheUnitRange) {
    // Outside [0, 1] a channel would carry into its neighbour of the packed pixel.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DxtSurface wild(D3DFMT_DXT5, 4, 4), tame(D3DFMT_DXT5, 4, 4);
    WriteAll(wild, {1.5f, -0.25f, nan, 7.0f});
    WriteAll(tame, {1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(Hex(wild.memory), Hex(tame.memory));
}

TEST(DxtCodec, MissingBuffersReadAndWriteNothing) {
    DxtSurface s(D3DFMT_DXT3, 8, 8);
    for (uint32_t by = 0; by < 2; ++by) {
        for (uint32_t bx = 0; bx < 2; ++bx) PutAlphaBlock(s, bx, by, 5);
    }
    const std::vector<uint8_t> before = s.memory;
    const uint64_t failures = testing_alloc::SweepAllocationFailures(
        [&] {
            DxtCodec codec(s.Region());
            const uint32_t valid = codec.buffersValid;
            ColorF out[8];
            for (ColorF& p : out) p = {7, 7, 7, 7};
            codec.DecodeRow(0, 0, out);
            const bool untouched = out[0].r == 7 && out[7].a == 7;
            const auto row = Row(8, {1, 1, 1, 1});
            for (uint32_t y = 0; y < 8; ++y) codec.EncodeRow(y, 0, row.data());
            return std::make_pair(valid, untouched);
        },
        [&](std::pair<uint32_t, bool> result, uint64_t failedAt) {
            SCOPED_TRACE(failedAt);
            if (failedAt) {
                EXPECT_EQ(result.first, 0u);
                EXPECT_TRUE(result.second);
                EXPECT_EQ(Hex(s.memory), Hex(before));
            } else {
                EXPECT_EQ(result.first, 1u);
            }
        });
    EXPECT_EQ(failures, 4u) << "one allocation per cached row";
}

TEST(DxtCodec, BoxesWithoutACacheAreRefused) {
    DxtSurface s(D3DFMT_DXT1, 4, 4);
    s.box = {0, 0, 0xFFFFFFFEu, 4, 0, 1};  // right edge cannot be rounded up to a block
    DxtCodec codec(s.Region());
    EXPECT_EQ(codec.buffersValid, 0u);
    ColorF out = {7, 7, 7, 7};
    codec.DecodeRow(0, 0, &out);
    EXPECT_EQ(out.r, 7.0f);
}

TEST(DxtCodec, FactoryReturnsTheCodecEvenWithoutBuffers) {
    // The first allocation is the object (null result); a failed buffer still yields a codec.
    DxtSurface s(D3DFMT_DXT5, 8, 4);
    testing_alloc::SweepAllocationFailures(
        [&] {
            PixelCodec* codec = CreatePixelCodec(s.Region());
            const int state = !codec ? -1 : int(static_cast<DxtCodec*>(codec)->buffersValid);
            delete codec;
            return state;
        },
        [&](int state, uint64_t failedAt) {
            SCOPED_TRACE(failedAt);
            EXPECT_EQ(state, failedAt == 0 ? 1 : (failedAt == 1 ? -1 : 0));
        });
}

}  // namespace
