// fuzz/tools/make_seeds.cpp
// Writes small valid images of every decoder's main variants into OUT_DIR/<format>/, as seeds
// for the fuzz targets: bitmaps of each depth and compression (and their bare DIBs), TGA of each
// image type, P3 and P6 pixmaps, DDS surfaces, mip chains and cube maps, PNG of each colour type
// and depth through libpng, JPEG grey, colour and progressive through libjpeg.
// usage: make_seeds OUT_DIR
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/images/JpegFiles.h"
#include "tests/images/PngFiles.h"
#include "tests/images/TgaBuilder.h"

namespace {

// Root of the output tree. main sets it before the first generator runs, and Write reads it for
// every file.
std::string g_out;

// Builds the path as g_out/format/name and opens it with truncation, so a second run replaces the
// earlier seeds. The result of mkdir is ignored because it fails harmlessly once the first file of
// a format has created the directory. It creates one level, so g_out itself has to exist already.
// A file that can't be opened is skipped and the run goes on.
void Write(const std::string& format, const std::string& name, const std::vector<uint8_t>& b) {
    const std::string dir = g_out + "/" + format;
    mkdir(dir.c_str(), 0755);
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// Repeatable filler: byte i is i * step + 3, cut to eight bits. With step 37 the bytes run 3, 40,
// 77, 114, 151, 188, 225 and then 262 - 256 = 6. An odd step gives 256 different values before the
// sequence repeats.
std::vector<uint8_t> Counter(size_t n, uint8_t step = 37) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * step + 3);
    return v;
}

// Colour table of n distinct entries whose three low bytes climb by 1, 3 and 5: 0x102030,
// 0x112335, 0x12263A. From entry 238 on, the sum carries into the fourth byte, which the 256-entry
// table reaches.
std::vector<uint32_t> Table(uint32_t n) {
    std::vector<uint32_t> t;
    for (uint32_t i = 0; i < n; ++i) t.push_back(i * 0x010305u + 0x102030u);
    return t;
}

void Bitmaps() {
    struct Case {
        const char* name;
        BmpBuilder b;
    };
    // The Counter lengths include the padding of bitmap rows to four bytes: 3 pixels of 24 bits
    // take 9 bytes, stored as 12, so three rows need 36. A negative height stores the top row
    // first. In the rle8 stream, 3 1 is a run of three, 0 3 2 3 1 0 is a literal of three plus a
    // pad byte to keep the length even, and 0 2 1 1 moves one column and one row before the last
    // run.
    const Case cases[] = {
        {"24bit", BmpBuilder().Size(3, 3).Pixels(Counter(36))},
        {"24bit-topdown", BmpBuilder().Size(3, -3).Pixels(Counter(36))},
        {"32bit", BmpBuilder().Size(3, 2).Bits(32).Pixels(Counter(24))},
        {"1bit", BmpBuilder().Size(9, 2).Bits(1).Table(Table(2)).Pixels(Counter(8))},
        {"4bit", BmpBuilder().Size(5, 2).Bits(4).Table(Table(16)).Pixels(Counter(8))},
        {"8bit", BmpBuilder().Size(5, 2).Bits(8).Table(Table(256)).Pixels(Counter(16))},
        {"8bit-few-colours",
         BmpBuilder().Size(4, 2).Bits(8).ColorsUsed(5).Table(Table(5)).Pixels(Counter(8, 1))},
        {"16bit-555", BmpBuilder().Size(3, 2).Bits(16).Pixels(Counter(16))},
        {"16bit-565-bitfields", BmpBuilder()
                                    .HeaderBytes(56)
                                    .Size(3, 2)
                                    .Bits(16)
                                    .Compression(3)
                                    .Masks(0xF800, 0x7E0, 0x1F, 0)
                                    .Pixels(Counter(16))},
        {"16bit-4444-v4", BmpBuilder()
                              .HeaderBytes(108)
                              .Size(2, 2)
                              .Bits(16)
                              .Compression(3)
                              .Masks(0xF00, 0xF0, 0xF, 0xF000)
                              .Pixels(Counter(8))},
        {"32bit-argb-v5", BmpBuilder()
                              .HeaderBytes(124)
                              .Size(2, 2)
                              .Bits(32)
                              .Compression(3)
                              .Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000u)
                              .Pixels(Counter(16))},
        // RLE8: a run, a literal, end of line, a delta, end of bitmap.
        {"rle8", BmpBuilder().Size(6, 3).Bits(8).Compression(1).Table(Table(4)).Pixels(
                     {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 1, 2, 2, 0, 1})},
        // RLE4: a run of two nibbles, a literal of four, end of line, end of bitmap.
        {"rle4", BmpBuilder().Size(6, 2).Bits(4).Compression(2).Table(Table(16)).Pixels(
                     {5, 0x12, 0, 4, 0x34, 0x56, 0, 0, 6, 0x78, 0, 1})},
    };
    // Each case goes out twice under one name, so the bmp and dib folders hold the same picture
    // with and without the file header.
    for (const Case& c : cases) {
        Write("bmp", std::string(c.name) + ".bmp", c.b.Bytes());
        Write("dib", std::string(c.name) + ".dib", c.b.Dib());
    }
}

void Targas() {
    struct Case {
        const char* name;
        TgaBuilder t;
    };
    // TGA rows have no padding, so lengths are exact: 3 by 2 at 24 bits is 18 bytes. ColourMap
    // takes first index, entry count and entry bits, hence 6 bytes of MapData for three 16-bit
    // entries, whose pixels use indices 2 to 4. In packets the top bit marks a run and the low
    // seven bits hold the count less one: 0x83 repeats the next pixel four times, while 3 is
    // followed by four raw pixels.
    const Case cases[] = {
        {"24bit", TgaBuilder().Size(3, 2).Pixels(Counter(18))},
        {"24bit-bottomup-id", TgaBuilder().IdBytes(5).Descriptor(0).Size(3, 2).Pixels(Counter(18))},
        {"32bit", TgaBuilder().Size(2, 2).Depth(32).Descriptor(0x28).Pixels(Counter(16))},
        {"16bit", TgaBuilder().Size(3, 2).Depth(16).Pixels(Counter(12))},
        {"grey", TgaBuilder().ImageType(3).Size(3, 2).Depth(8).Pixels(Counter(6))},
        {"cmap", TgaBuilder()
                     .ColourMapType(1)
                     .ImageType(1)
                     .ColourMap(0, 4, 24)
                     .MapData(Counter(12))
                     .Size(3, 2)
                     .Depth(8)
                     .Pixels({0, 1, 2, 3, 2, 1})},
        {"cmap-16bit-entries", TgaBuilder()
                                   .ColourMapType(1)
                                   .ImageType(1)
                                   .ColourMap(2, 3, 16)
                                   .MapData(Counter(6))
                                   .Size(2, 2)
                                   .Depth(8)
                                   .Pixels({2, 3, 4, 2})},
        // Run of 3, then a raw packet of 3.
        {"rle24", TgaBuilder().ImageType(10).Size(3, 2).Pixels(
                      {0x82, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
        {"rle-grey",
         TgaBuilder().ImageType(11).Size(4, 2).Depth(8).Pixels({0x83, 9, 3, 1, 2, 3, 4})},
        {"rle-cmap", TgaBuilder()
                         .ColourMapType(1)
                         .ImageType(9)
                         .ColourMap(0, 2, 32)
                         .MapData(Counter(8))
                         .Size(4, 1)
                         .Depth(8)
                         .Pixels({0x81, 0, 0x01, 1, 0})},
    };
    for (const Case& c : cases) Write("tga", std::string(c.name) + ".tga", c.t.Bytes());
}

void Pixmaps() {
    // Twelve samples for 2 by 2 pixels of three channels; the comment line makes the header parser
    // skip text between tokens.
    Write("ppm", "p3.ppm",
          BytesOf("P3\n# a comment\n2 2\n255\n0 10 20 30 40 50\n60 70 80 90 100 255\n"));
    // A maximum of 1000 fits neither one byte nor a plain copy, so the samples have to be scaled;
    // 500 lands near the middle of the range.
    Write("ppm", "p3-maxval.ppm", BytesOf("P3 3 1 1000 0 500 1000 1 2 3 999 998 997\n"));
    // The raster of P6 is binary and starts right after the single whitespace byte that follows
    // the maximum, so it is appended to the text header with nothing in between.
    std::vector<uint8_t> p6 = BytesOf("P6\n3 2\n255\n");
    const std::vector<uint8_t> body = Counter(18);
    p6.insert(p6.end(), body.begin(), body.end());
    Write("ppm", "p6.ppm", p6);
    // A maximum above 255 means two bytes per sample, so 2 by 1 pixels of three channels take 12
    // bytes.
    std::vector<uint8_t> p6wide = BytesOf("P6 2 1 65535\n");
    const std::vector<uint8_t> wide = Counter(12);
    p6wide.insert(p6wide.end(), wide.begin(), wide.end());
    Write("ppm", "p6-16bit.ppm", p6wide);
}

// One row of the table in DirectDrawSurfaces, filled by position. Most fields share one type, so
// swapping two of them here would compile and silently change the seeds.
struct DdsCase {
    const char* name;
    uint32_t width, height, levels;
    uint32_t flags, fourCC, bits, r, g, b, a;
    bool cube;
};

// Builds the header from the case, then appends filler of exactly the length that the header
// promises. The mip and cube bits are added just when the case has several levels or six faces, to
// keep flags and data in agreement.
std::vector<uint8_t> Dds(const DdsCase& c) {
    const uint32_t levels = c.levels ? c.levels : 1;
    const DdsBuilder header = DdsBuilder()
                                  .HeaderFlags(0x1007 | (c.levels > 1 ? 0x20000 : 0))
                                  .Size(c.width, c.height)
                                  .Levels(c.levels)
                                  .Flags(c.flags)
                                  .Code(c.fourCC)
                                  .Bits(c.bits)
                                  .Masks(c.r, c.g, c.b, c.a)
                                  .Caps(0x1000 | (c.levels > 1 ? 0x400008 : 0) | (c.cube ? 8 : 0))
                                  .Caps2(c.cube ? 0xFE00 : 0);
    // Bytes of one face with its whole mip chain. Sides halve and stop at 1, so 8 by 4 with four
    // levels gives 8x4, 4x2, 2x1 and 1x1, which is 43 texels; without the stop the last level
    // would have height 0.
    size_t face = 0;
    uint32_t w = c.width, h = c.height;
    for (uint32_t i = 0; i < levels; ++i) {
        face += size_t(header.LevelBytes(w, h));
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    std::vector<uint8_t> out = header.Header();
    // A cube map stores each face with all its levels before the next face, so six times the size
    // of one face covers it.
    const std::vector<uint8_t> data = Counter(face * (c.cube ? 6 : 1), 29);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void DirectDrawSurfaces() {
    // Uncompressed rows carry a bit count and channel masks with a zero code; DXT rows carry the
    // code and leave those at zero. The 5 by 3 case is no multiple of the 4 by 4 block, so its
    // data is rounded up to two blocks.
    const DdsCase cases[] = {
        {"argb", 4, 4, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, false},
        {"xrgb-mips", 8, 4, 4, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, false},
        {"rgb24", 3, 3, 1, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, false},
        {"565", 4, 2, 1, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, false},
        {"1555", 2, 2, 1, 0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, false},
        {"4444", 2, 2, 1, 0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000, false},
        {"dxt1-mips", 8, 8, 4, 4, FourCC("DXT1"), 0, 0, 0, 0, 0, false},
        {"dxt3", 4, 4, 1, 4, FourCC("DXT3"), 0, 0, 0, 0, 0, false},
        {"dxt5-odd", 5, 3, 1, 4, FourCC("DXT5"), 0, 0, 0, 0, 0, false},
        {"cube-argb-mips", 4, 4, 3, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, true},
        {"cube-dxt1", 4, 4, 1, 4, FourCC("DXT1"), 0, 0, 0, 0, 0, true},
    };
    for (const DdsCase& c : cases) Write("dds", std::string(c.name) + ".dds", Dds(c));
}

// One row of the table in Pngs, also filled by position; the three adjacent bools are easy to mix
// up.
struct PngCase {
    const char* name;
    uint32_t width, height;
    int depth, colourType;
    bool interlaced, transparency, gamma;
};

// Translates the case into PngOptions and lets WritePng pull the pixels row by row through the
// callback.
std::vector<uint8_t> Png(const PngCase& c) {
    PngOptions o;
    o.width = c.width;
    o.height = c.height;
    o.bitDepth = c.depth;
    o.colorType = c.colourType;
    o.interlaced = c.interlaced;
    const bool palette = c.colourType == PNG_COLOR_TYPE_PALETTE;
    if (palette)
        for (int i = 0; i < 16; ++i)
            o.palette.push_back({png_byte(i * 16), png_byte(255 - i), png_byte(i)});
    // For palette images the four alphas belong to the first four entries; PNG treats entries
    // beyond the list as opaque. Other colour types use the key, whose channels are all 1.
    if (c.transparency) {
        if (palette) o.alphas = {0, 80, 160, 255};
        o.hasKey = true;
        o.keyRed = o.keyGreen = o.keyBlue = o.keyGrey = 1;
    }
    if (c.gamma) o.gamma = 0.5;
    // The row depends on y and the options alone, so asking for it again, as libpng's interlaced
    // passes do, yields the same bytes. The step 17 + y makes rows differ: the second byte is 20
    // in row 0 and 21 in row 1.
    return WritePng(o, [&](uint32_t y, uint8_t* row) {
        const std::vector<uint8_t> values = Counter(PngRowBytes(o), uint8_t(17 + y));
        // The palette has 16 entries, so 8-bit indices are masked to 0 to 15: 20 becomes 4. At 4
        // bits each half byte is within that range already.
        for (size_t i = 0; i < values.size(); ++i)
            row[i] = palette && c.depth == 8 ? values[i] & 0x0F : values[i];
    });
}

void Pngs() {
    const PngCase cases[] = {
        {"rgb8", 3, 2, 8, PNG_COLOR_TYPE_RGB, false, false, false},
        {"rgba16", 2, 2, 16, PNG_COLOR_TYPE_RGB_ALPHA, false, false, false},
        {"grey1", 9, 2, 1, PNG_COLOR_TYPE_GRAY, false, false, false},
        {"grey4-gamma", 3, 3, 4, PNG_COLOR_TYPE_GRAY, false, false, true},
        {"grey16-trns", 2, 2, 16, PNG_COLOR_TYPE_GRAY, false, true, false},
        {"grey-alpha8", 3, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, false, false},
        {"palette4", 5, 2, 4, PNG_COLOR_TYPE_PALETTE, false, false, false},
        {"palette8-trns", 3, 2, 8, PNG_COLOR_TYPE_PALETTE, false, true, false},
        {"rgb8-trns-interlaced", 9, 9, 8, PNG_COLOR_TYPE_RGB, true, true, true},
    };
    for (const PngCase& c : cases) Write("png", std::string(c.name) + ".png", Png(c));
}

// Encodes width by height pixels with one or three components. restart is the number of coded
// units between restart markers, and 0 writes none.
std::vector<uint8_t> Jpeg(uint32_t width, uint32_t height, bool grey, bool progressive,
                          unsigned restart) {
    JpegOptions o;
    o.width = width;
    o.height = height;
    o.components = grey ? 1 : 3;
    o.quality = 60;
    o.progressive = progressive;
    o.restartInterval = restart;
    // Row y uses step y * 11 + 5, cut to eight bits, so row 0 starts 3, 8, 13 and row 1 starts 3,
    // 19, 35. The buffer passed in must hold width times components bytes.
    return WriteJpeg(o, [&](uint32_t y, uint8_t* row) {
        const std::vector<uint8_t> values =
            Counter(size_t(width) * uint32_t(o.components), uint8_t(y * 11 + 5));
        std::memcpy(row, values.data(), values.size());
    });
}

// The sizes pick the block edge cases: 8 by 8 fills one block, 5 by 3 fills part of one, 17 by 9
// spills one pixel past a block edge both ways, and 24 by 16 spans several units so that restart
// markers appear between them.
void Jpegs() {
    Write("jpeg", "rgb.jpg", Jpeg(8, 8, false, false, 0));
    Write("jpeg", "grey-odd.jpg", Jpeg(5, 3, true, false, 0));
    Write("jpeg", "rgb-progressive.jpg", Jpeg(17, 9, false, true, 0));
    Write("jpeg", "rgb-restart.jpg", Jpeg(24, 16, false, false, 1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUT_DIR\n");
        return 2;
    }
    // Both steps come before the generators: Write prefixes g_out to each path and creates just
    // the format directory below it.
    g_out = argv[1];
    mkdir(g_out.c_str(), 0755);
    Bitmaps();
    Targas();
    Pixmaps();
    DirectDrawSurfaces();
    Pngs();
    Jpegs();
    return 0;
}
