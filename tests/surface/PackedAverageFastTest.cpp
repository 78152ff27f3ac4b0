// tests/surface/PackedAverageFastTest.cpp
// The SSE2, AVX2 and AVX-512 averager rows and the chosen form against the plain row loop, bit for
// bit, over random rows of every averaged format and widths around each vector group; none writes
// past what it reports. A wide form does nothing on a processor without its feature.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "surface/PackedAverage.h"
#include "tests/support/CpuMasks.h"

namespace {

// Compares the vector averager rows with AverageRowPlain, which serves as the reference. Each form
// takes two source rows of twice the output width and reports how many output pixels it wrote;
// that part must equal the reference and the bytes after it must be untouched. A second test pins
// down how much of a 17-pixel row AverageRowFast covers. FindAverager supplies the layout that
// both tests pass to the rows.
constexpr D3DFORMAT AVERAGED[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,     D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4,
    D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_A4L4,
};

constexpr uint32_t WIDTHS[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 31, 32, 33, 47, 257};
constexpr uint8_t SENTINEL = 0xA5;

// Used in failure messages: the bytes 0x0A and 0xFF become "0a ff ". The four-character cell fits
// two digits, a space and the terminator.
std::string Hex(const uint8_t* bytes, size_t count) {
    std::string text;
    char cell[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(cell, sizeof cell, "%02x ", bytes[i]);
        text += cell;
    }
    return text;
}

using RowForm = uint32_t (*)(const AveragerLayout&, const uint8_t*, const uint8_t*, uint32_t,
                             uint8_t*);

// The chosen form covers the whole row; the others return how much of it they wrote.
uint32_t Chosen(const AveragerLayout& layout, const uint8_t* upper, const uint8_t* lower,
                uint32_t count, uint8_t* out) {
    // AverageRow reports no count, so this adapter returns the full width, and the shared checks
    // then compare the entire row.
    AverageRow(layout, upper, lower, count, out);
    return count;
}

// The wide forms are called directly even when the mask hides their feature. They must then report
// 0, which leaves nothing to compare and requires the whole buffer to be untouched.
const std::pair<const char*, RowForm> FORMS[] = {
    {"SSE2", AverageRowSse2},
    {"AVX2", AverageRowAvx2},
    {"AVX-512", AverageRowAvx512},
    {"chosen", Chosen},
};

TEST(PackedAverageFast, MatchesThePlainRowOnRandomRows) {
    UnderEachCpuMask(CPU_AVX2 | CPU_AVX512BW, [&] {
        // Reseeded for each mask, so a failure under one mask can be compared with the same rows
        // under another.
        std::mt19937 random(2024);
        for (D3DFORMAT format : AVERAGED) {
            const AveragerLayout* layout = FindAverager(format);
            ASSERT_NE(layout, nullptr) << format;
            const uint32_t bpp = layout->bytes;
            for (uint32_t width : WIDTHS) {
                for (int round = 0; round < 20; ++round) {
                    // Rounds 0 and 1 are all zeros and all ones, the rest random bytes.
                    std::vector<uint8_t> upper(2 * width * bpp), lower(2 * width * bpp);
                    for (size_t i = 0; i < upper.size(); ++i) {
                        // All ones gives the largest channel sums, where a carry into a
                        // neighbouring channel would show.
                        upper[i] = round == 0 ? 0 : round == 1 ? 0xFF : uint8_t(random());
                        lower[i] = round == 0 ? 0 : round == 1 ? 0xFF : uint8_t(random());
                    }
                    std::vector<uint8_t> plain(width * bpp + 16, SENTINEL);
                    AverageRowPlain(*layout, upper.data(), lower.data(), width, plain.data());
                    for (const auto& [name, form] : FORMS) {
                        SCOPED_TRACE(testing::Message()
                                     << name << ", format " << format << " width " << width);
                        std::vector<uint8_t> got(width * bpp + 16, SENTINEL);
                        const uint32_t done =
                            form(*layout, upper.data(), lower.data(), width, got.data());
                        // Must come before the comparison, which uses done as its length and would
                        // otherwise run past the buffers.
                        ASSERT_LE(done, width);
                        ASSERT_EQ(0, std::memcmp(plain.data(), got.data(), done * bpp))
                            << "upper " << Hex(upper.data(), upper.size()) << "\nlower "
                            << Hex(lower.data(), lower.size()) << "\nplain "
                            << Hex(plain.data(), plain.size()) << "\nfast  "
                            << Hex(got.data(), got.size());
                        // Starts at the reported end, not at the end of the row. If a form reports
                        // 16 of 17 four-byte pixels, bytes 64 to 83 must still hold the sentinel.
                        for (size_t i = done * bpp; i < got.size(); ++i)
                            ASSERT_EQ(got[i], SENTINEL);
                    }
                }
            }
        }
    });
}

TEST(PackedAverageFast, WritesWholeGroupsOnlyAndServesTheMipFormats) {
    // Sized for the widest format, four bytes a pixel, with 34 source pixels for 17 outputs;
    // narrower formats use only the front. The same row serves as upper and lower, since only the
    // count matters here.
    const std::vector<uint8_t> rows(2 * 17 * 4, 0x5A);
    std::vector<uint8_t> out(17 * 4);
    for (D3DFORMAT format : AVERAGED) {
        const AveragerLayout* layout = FindAverager(format);
        const uint32_t done = AverageRowFast(*layout, rows.data(), rows.data(), 17, out.data());
        EXPECT_LE(done, 17u) << format;
        EXPECT_NE(done, 17u) << format << ": 17 is no whole number of groups";
    }
#if defined(__SSE2__)
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_L8}) {
        // Exactly one pixel may be left over, so a 16-pixel row of these formats needs no plain
        // tail.
        EXPECT_EQ(16u,
                  AverageRowFast(*FindAverager(format), rows.data(), rows.data(), 17, out.data()))
            << format;
    }
#endif
}

}  // namespace
