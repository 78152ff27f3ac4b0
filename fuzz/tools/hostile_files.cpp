// fuzz/tools/hostile_files.cpp
// Writes hand-made hostile inputs into OUT_DIR, one file per case, named by family: claimed-size
// bombs for every format, truncations at every byte offset and byte corruptions of the small
// valid files in SEED_DIR (from make_seeds), sizes that overflow, DDS level arithmetic, palettes,
// run-length overruns and libpng/libjpeg errors in the middle of an image.
// usage: hostile_files SEED_DIR OUT_DIR
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/images/BmpBuilder.h"
#include "tests/images/DdsBuilder.h"
#include "tests/images/PngFiles.h"
#include "tests/images/TgaBuilder.h"

namespace {

// Builds a corpus of malformed image files, mostly by making a header promise something its data
// does not hold. main stores the output directory in g_out, which has to happen before the first
// Write, then runs four independent groups of cases. Each case is assembled in memory and handed
// to Write, which also keeps the count printed at the end. The JPEG bombs and the truncated and
// corrupted files are derived from seeds, so they appear only when the seed directories have
// files; the rest is built from constants.
std::string g_out;
int g_written = 0;

// A file that cannot be opened is skipped and not counted. An empty vector still produces a file,
// of zero length, which is what a JPEG seed without the wanted segment turns into.
void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((g_out + "/" + name).c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ++g_written;
}

// An unreadable path gives an empty vector, the same as an empty file.
std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
}

// A directory that cannot be opened gives an empty list, so loops over it do nothing. Paths come
// in readdir's order, which is unspecified.
std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        // Leaves out "." and ".." together with hidden files.
        if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
    return out;
}

// Big-endian, as JPEG stores its segment lengths. The caller must make sure that at + 1 is inside
// the vector.
uint32_t Be16(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) << 8 | f[at + 1];
}

// JPEG: the first segment with a code in [first, last], or 0.
size_t JpegSegment(const std::vector<uint8_t>& f, uint8_t first, uint8_t last) {
    // Starts after the two-byte start-of-image marker, so 0 can never be a real position and is
    // free to mean not found. The bound keeps the marker and its length field readable.
    for (size_t at = 2; at + 4 <= f.size();) {
        if (f[at] != 0xFF) return 0;
        if (f[at + 1] >= first && f[at + 1] <= last) return at;
        // Entropy-coded data follows a scan header, so the walk cannot go on past it. This test
        // comes after the range test so that a search for 0xDA itself succeeds.
        if (f[at + 1] == 0xDA) return 0;
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // puts the next one at 20.
        at += 2 + Be16(f, at + 2);
    }
    return 0;
}

// Rewrites only the size in the frame header and leaves the compressed data alone. Returns an
// empty vector if no frame header is found.
std::vector<uint8_t> JpegClaiming(std::vector<uint8_t> f, uint32_t w, uint32_t h) {
    const size_t sof = JpegSegment(f, 0xC0, 0xC2);
    if (!sof) return {};
    // Marker, length and precision take five bytes, then come height and width, high byte first. A
    // width of 65500 is stored as 0xFF, 0xDC.
    f[sof + 5] = uint8_t(h >> 8);
    f[sof + 6] = uint8_t(h);
    f[sof + 7] = uint8_t(w >> 8);
    f[sof + 8] = uint8_t(w);
    return f;
}

// The first scan header repeated count times before the end of the image, without data.
std::vector<uint8_t> JpegScans(std::vector<uint8_t> f, uint32_t count) {
    // An empty result from JpegClaiming finds no segment here and stays empty, so the two calls
    // can be chained.
    const size_t sos = JpegSegment(f, 0xDA, 0xDA);
    if (!sos) return {};
    // Takes the marker and the segment but none of the scan data; for three components that is 14
    // bytes, so 3000 copies add only 42,000.
    const std::vector<uint8_t> header(f.begin() + long(sos),
                                      f.begin() + long(sos + 2 + Be16(f, sos + 2)));
    std::vector<uint8_t> repeated;
    for (uint32_t i = 0; i < count; ++i)
        repeated.insert(repeated.end(), header.begin(), header.end());
    // The last two bytes are taken to be the end-of-image marker, and the copies go in front of
    // it.
    f.insert(f.end() - 2, repeated.begin(), repeated.end());
    return f;
}

// dataBytes is independent of the size and levels in the header, which lets a caller claim far
// more than it supplies.
std::vector<uint8_t> Dds(uint32_t w, uint32_t h, uint32_t levels, uint32_t fourCC, uint32_t caps2,
                         size_t dataBytes, uint32_t depth = 0) {
    DdsBuilder header = DdsBuilder()
                            .HeaderFlags(0x1007u | (depth ? 0x800000u : 0u))
                            .Size(w, h)
                            .Depth(depth)
                            .Levels(levels)
                            .Caps(0x1000 | (levels > 1 ? 0x400008 : 0) | (caps2 ? 0x8 : 0))
                            .Caps2(caps2);
    // A nonzero fourCC describes a compressed format, with bit count and masks cleared; zero
    // describes pixels with one byte per channel.
    if (fourCC)
        header.Flags(0x4).Code(fourCC).Bits(0).Masks(0, 0, 0, 0);
    else
        header.Flags(0x41).Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    std::vector<uint8_t> out = header.Header();
    // A fixed pattern, 5, 42, 79 and so on, keeps the output the same from run to run.
    for (size_t i = 0; i < dataBytes; ++i) out.push_back(uint8_t(i * 37 + 5));
    return out;
}

// The four characters of the code in little-endian order, so the file holds them as D, X, T, 1.
constexpr uint32_t DXT1 = 0x31545844u;
constexpr uint32_t DXT5 = 0x35545844u;

void Bombs(const std::string& seeds) {
    // Run-length bitmaps: the stream ends the bitmap at once, or skips with deltas.
    Write("bomb-bmp-rle8-32768x16384-eob.bmp",
          BmpBuilder().Size(32768, 16384).Bits(8).Compression(1).Pixels({0, 1}).Bytes());
    // 2^30 pixels claimed by a two-byte stream, twice as many as the case before.
    Write("bomb-bmp-rle8-32768x32768-eob.bmp",
          BmpBuilder().Size(32768, 32768).Bits(8).Compression(1).Pixels({0, 1}).Bytes());
    Write("bomb-bmp-rle4-32768x32768-eob.bmp",
          BmpBuilder().Size(32768, 32768).Bits(4).Compression(2).Pixels({0, 1}).Bytes());
    // Run-length compression combined with 24 bits per pixel, a pair the BMP format does not
    // define.
    Write("bomb-bmp-rle8-24bit-32768x16384.bmp",
          BmpBuilder().Size(32768, 16384).Bits(24).Compression(1).Pixels({0, 1}).Bytes());
    std::vector<uint8_t> deltas;
    // Each group is a delta of 255 columns and 255 rows, then a run of five pixels. Followed
    // literally, the position leaves the right edge in the 127th group and the last row in the
    // 129th.
    for (int i = 0; i < 200; ++i) deltas.insert(deltas.end(), {0, 2, 255, 255, 5, 7});
    Write("bomb-bmp-rle8-deltas-32768x32768.bmp",
          BmpBuilder().Size(32768, 32768).Bits(8).Compression(1).Pixels(deltas).Bytes());
    Write("bomb-dib-rle8-32768x16384-eob.dib",
          BmpBuilder().Size(32768, 16384).Bits(8).Compression(1).Pixels({0, 1}).Dib());
    // At three bytes a pixel this is 2,700,000,000 bytes, too many for a signed 32-bit integer but
    // not for an unsigned one.
    Write("bomb-bmp-24bit-30000x30000-short.bmp", BmpBuilder().Size(30000, 30000).Bytes());
    // Targa: raw and run-length claims of the largest 16-bit size.
    Write("bomb-tga-raw-65535x65535.tga",
          TgaBuilder().ImageType(2).Depth(32).Size(65535, 65535).Pixels({1, 2, 3, 4}).Bytes());
    // A packet byte of 0xFF is a run of 128 pixels, so the two packets cover 256 of more than four
    // billion.
    Write("bomb-tga-rle-65535x65535.tga", TgaBuilder()
                                              .ImageType(10)
                                              .Depth(32)
                                              .Size(65535, 65535)
                                              .Pixels({0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4})
                                              .Bytes());
    Write("bomb-tga-rle-grey-32768x32768.tga",
          TgaBuilder().ImageType(11).Depth(8).Size(32768, 32768).Pixels({0xFF, 1}).Bytes());
    // Pixmaps.
    Write("bomb-ppm-p6-60000x60000.ppm", BytesOf("P6 60000 60000 255\n\x01\x02\x03"));
    Write("bomb-ppm-p3-60000x60000.ppm", BytesOf("P3 60000 60000 255\n1 2 3"));
    // The height is the largest signed 32-bit value, and one pixel of data is present.
    Write("bomb-ppm-p6-1x2147483647.ppm", BytesOf("P6 1 2147483647 255\n\x01\x02\x03"));
    // DDS.
    Write("bomb-dds-dxt1-32768x32768-short.dds", Dds(32768, 32768, 1, DXT1, 0, 64));
    // Level 0 alone is 32768 * 32768 * 4 = 2^32 bytes, which becomes 0 in 32-bit arithmetic.
    // Sixteen levels is the full chain.
    Write("bomb-dds-rgba-32768x32768-short.dds", Dds(32768, 32768, 16, 0, 0, 64));
    Write("bomb-dds-cube-dxt5-16384-short.dds", Dds(16384, 16384, 15, DXT5, 0xFE00, 256));
    // 2^36 texels of four bytes, over 64 bytes of data.
    Write("bomb-dds-volume-4096x4096x4096-short.dds", Dds(4096, 4096, 1, 0, 0x200000, 64, 4096));
    // PNG: a chunk libpng buffers whole claiming nearly 2 GB, and headers claiming huge images
    // over a tiny image stream.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "prIv"}) {
        // The chunk is appended by hand because its length, 0x7F000000, must disagree with what
        // follows: four type letters and then the end of the file.
        std::vector<uint8_t> f = PngWithChunks(9, 9, 8, 2, 0, {});
        f.insert(f.end(), {0x7F, 0, 0, 0});
        f.insert(f.end(), type, type + 4);
        Write(std::string("bomb-png-chunk-") + type + ".png", f);
    }
    // A complete zlib stream that inflates to nothing, so the image data ends before the first
    // row.
    const std::vector<uint8_t> tinyIdat = PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0, 0, 0, 1});
    const std::vector<uint8_t> end = PngChunk("IEND", {});
    Write("bomb-png-rgb-32768x16384.png", PngWithChunks(32768, 16384, 8, 2, 0, {tinyIdat, end}));
    Write("bomb-png-rgba16-32768x32768.png",
          PngWithChunks(32768, 32768, 16, 6, 0, {tinyIdat, end}));
    Write("bomb-png-grey-32768x32768-interlaced.png",
          PngWithChunks(32768, 32768, 8, 0, 1, {tinyIdat, end}));
    // A million is libpng's default limit for each side, so neither side alone exceeds it.
    Write("bomb-png-1000000x1000000.png",
          PngWithChunks(1000000, 1000000, 8, 2, 0, {tinyIdat, end}));
    Write("bomb-png-idat-length-2g.png", [] {
        std::vector<uint8_t> f = PngWithChunks(64, 64, 8, 2, 0, {});
        f.insert(f.end(), {0x7F, 0, 0, 0, 'I', 'D', 'A', 'T', 0x78, 0x9C});
        return f;
    }());
    // JPEG: frames claiming huge sizes over real small streams, and scan bombs.
    for (const std::string& path : Files(seeds + "/jpeg")) {
        const std::vector<uint8_t> f = Read(path);
        const std::string base = path.substr(path.rfind('/') + 1);
        Write("bomb-jpeg-32768x32768-" + base, JpegClaiming(f, 32768, 32768));
        Write("bomb-jpeg-32768x16384-" + base, JpegClaiming(f, 32768, 16384));
        // 65500 is the largest side libjpeg accepts.
        Write("bomb-jpeg-65500x65500-" + base, JpegClaiming(f, 65500, 65500));
        Write("bomb-jpeg-8192x8192-2000-scans-" + base,
              JpegScans(JpegClaiming(f, 8192, 8192), 2000));
        Write("bomb-jpeg-32768x32768-3000-scans-" + base,
              JpegScans(JpegClaiming(f, 32768, 32768), 3000));
        // Keeps the seed's real size, so the number of scans is the only thing exaggerated.
        Write("bomb-jpeg-own-size-3000-scans-" + base, JpegScans(f, 3000));
    }
}

void OverflowsAndArithmetic() {
    // Read as a signed 32-bit number, this width is negative.
    Write("overflow-bmp-width-2g.bmp", BmpBuilder().Size(0x80000000u, 1).Bytes());
    // A negative height marks a top-down bitmap, but this value has no positive counterpart in 32
    // bits, so negating it overflows.
    Write("overflow-bmp-height-min.bmp", BmpBuilder().Size(1, INT32_MIN).Bytes());
    // 2^27 pixels of 32 bits make 2^32 bits in a row, which wraps to 0.
    Write("overflow-bmp-row-bits.bmp", BmpBuilder().Size(0x8000000, 1).Bits(32).Bytes());
    // Here the row size of 2^18 bytes fits, and only its product with the height overflows.
    Write("overflow-bmp-pitch-times-height.bmp", BmpBuilder().Size(65536, 65536).Bits(32).Bytes());
    // With four bytes per entry, 0x40000001 entries wrap to a table of 4 bytes.
    Write("overflow-bmp-colours.bmp", BmpBuilder().Bits(8).ColorsUsed(0x40000001).Bytes());
    Write("overflow-tga-32bit-65535x65535.tga",
          TgaBuilder().ImageType(2).Depth(32).Size(65535, 65535).Bytes());
    Write("overflow-ppm-4294967295.ppm", BytesOf("P6 4294967295 4294967295 255\n"));
    Write("overflow-ppm-65536x65536.ppm", BytesOf("P6 65536 65536 255\n"));
    Write("overflow-png-0x7fffffff.png", PngWithChunks(0x7FFFFFFF, 0x7FFFFFFF, 8, 6, 0, {}));
    Write("overflow-dds-0xffffffff.dds", Dds(0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 0, 64));
    // Rounding the width up to whole blocks adds 3, and 0xFFFFFFFD + 3 wraps to 0.
    Write("overflow-dds-dxt1-0xfffffffd.dds", Dds(0xFFFFFFFDu, 4, 1, DXT1, 0, 64));
    // DDS level arithmetic: more levels than the chain, 1 x 1 with many levels, levels beyond the
    // data, a cube missing faces, a volume whose slices overflow.
    Write("dds-levels-255.dds", Dds(64, 64, 255, 0, 0, 64 * 64 * 4 * 2));
    // The chain of a 1 x 1 image ends after one level, yet the data has an eight-byte block for
    // each of the 32 claimed.
    Write("dds-1x1-levels-32.dds", Dds(1, 1, 32, DXT1, 0, 8 * 32));
    // DXT5 takes one byte per pixel, so level 0 is complete and level 1 has 100 of its 16384
    // bytes.
    Write("dds-levels-beyond-data.dds", Dds(256, 256, 9, DXT5, 0, 256 * 256 + 100));
    Write("dds-cube-two-faces.dds", Dds(16, 16, 1, 0, 0x200 | 0x400 | 0x800, 16 * 16 * 4 * 2));
    Write("dds-volume-depth-overflow.dds", Dds(65536, 65536, 1, 0, 0x200000, 64, 65536));
    // Each level fits in one 16-byte block, so 48 bytes cover all three, though a 1 x 3 chain has
    // only two.
    Write("dds-odd-dxt-1x3-levels.dds", Dds(1, 3, 3, DXT5, 0, 48));
}

void PalettesAndRuns() {
    // One entry more than eight bits can index.
    Write("palette-bmp-257-colours.bmp", BmpBuilder().Bits(8).ColorsUsed(257).Bytes());
    // The table has entries 0 and 1, and every pixel byte is above that. Four pixels fill a row
    // exactly, so none of the bytes is padding.
    Write("palette-bmp-index-past-table.bmp", BmpBuilder()
                                                  .Size(4, 2)
                                                  .Bits(8)
                                                  .ColorsUsed(2)
                                                  .Table({0, 0xFFFFFF})
                                                  .Pixels({0xFF, 0xFE, 3, 200, 9, 9, 9, 9})
                                                  .Bytes());
    // Two entries starting at 255 are numbers 255 and 256, the second just outside a palette of
    // 256.
    Write("palette-tga-map-past-256.tga", TgaBuilder()
                                              .ColourMapType(1)
                                              .ImageType(1)
                                              .ColourMap(255, 2, 24)
                                              .Depth(8)
                                              .Size(2, 2)
                                              .MapData(std::vector<uint8_t>(6, 7))
                                              .Pixels({0, 1, 255, 254})
                                              .Bytes());
    Write("palette-tga-map-65535.tga", TgaBuilder()
                                           .ColourMapType(1)
                                           .ImageType(1)
                                           .ColourMap(0, 65535, 32)
                                           .Depth(8)
                                           .Size(2, 2)
                                           .Bytes());
    {
        // 300 entries of three bytes, where PNG allows 256.
        std::vector<uint8_t> plte(3 * 300, 9);
        Write("palette-png-300-entries.png",
              PngWithChunks(4, 4, 8, 3, 0, {PngChunk("PLTE", plte), PngChunk("IEND", {})}));
        // The palette has four entries and the transparency chunk 300.
        Write(
            "palette-png-trns-300.png",
            PngWithChunks(4, 4, 8, 3, 0,
                          {PngChunk("PLTE", std::vector<uint8_t>(12, 1)),
                           PngChunk("tRNS", std::vector<uint8_t>(300, 2)), PngChunk("IEND", {})}));
    }
    // Run-length overruns: runs past the row's end and the buffer's, deltas past every edge,
    // absolute runs past the input, packets past the image.
    Write("rle-bmp8-run-past-row.bmp", BmpBuilder()
                                           .Size(3, 2)
                                           .Bits(8)
                                           .Compression(1)
                                           .Pixels({255, 1, 255, 2, 255, 3, 0, 0, 255, 4, 0, 1})
                                           .Bytes());
    // The delta leaves the 3 x 2 bitmap at once; the runs and the line end after it then apply to
    // a position already outside.
    Write("rle-bmp8-delta-past-top.bmp", BmpBuilder()
                                             .Size(3, 2)
                                             .Bits(8)
                                             .Compression(1)
                                             .Pixels({0, 2, 255, 255, 3, 9, 0, 0, 2, 9, 0, 1})
                                             .Bytes());
    // Announces 200 literal pixels and supplies three.
    Write("rle-bmp8-absolute-past-input.bmp",
          BmpBuilder().Size(8, 2).Bits(8).Compression(1).Pixels({0, 200, 1, 2, 3}).Bytes());
    // 255 four-bit pixels need 128 bytes, and one is present.
    Write("rle-bmp4-absolute-past-input.bmp",
          BmpBuilder().Size(8, 2).Bits(4).Compression(2).Pixels({0, 255, 0x12}).Bytes());
    // The first run of 128 already overfills the six pixels, so the second starts with no image
    // left.
    Write("rle-tga-packet-past-image.tga",
          TgaBuilder().ImageType(11).Depth(8).Size(3, 2).Pixels({0xFF, 7, 0xFF, 8}).Bytes());
    // 0x7F announces 128 literal pixels, 384 bytes, and only one pixel follows.
    Write("rle-tga-raw-packet-past-input.tga",
          TgaBuilder().ImageType(10).Depth(24).Size(4, 4).Pixels({0x7F, 1, 2, 3}).Bytes());
}

// Every prefix of every small valid seed, and byte corruptions through the middle of the image
// data (libpng's and libjpeg's errors mid-image among them).
void TruncationsAndCorruptions(const std::string& seeds) {
    // The format name is both the seed subdirectory and part of the output name.
    for (const char* format : {"bmp", "dib", "tga", "ppm", "dds", "png", "jpeg"}) {
        for (const std::string& path : Files(seeds + "/" + format)) {
            const std::vector<uint8_t> f = Read(path);
            // Truncation writes one file per byte of the seed, so large seeds would flood the
            // output directory.
            if (f.size() > 4096) continue;
            const std::string base = path.substr(path.rfind('/') + 1);
            // Runs from the empty file to one byte short of the whole; the intact seed is not
            // written.
            for (size_t n = 0; n < f.size(); ++n) {
                Write("truncated-" + std::string(format) + "-" + base + "-" + std::to_string(n),
                      std::vector<uint8_t>(f.begin(), f.begin() + long(n)));
            }
            // Starts a third of the way in, beyond most headers' first bytes. A 300-byte seed is
            // hit at 100, 119 and so on up to 290, eleven files; the added 1 keeps the step above
            // zero for seeds under 16 bytes.
            for (size_t at = f.size() / 3; at < f.size(); at += 1 + f.size() / 16) {
                std::vector<uint8_t> bad = f;
                // XOR with a nonzero value guarantees that the byte changes.
                bad[at] ^= 0x5A;
                Write("corrupt-" + std::string(format) + "-" + base + "-" + std::to_string(at),
                      bad);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hostile_files SEED_DIR OUT_DIR\n");
        return 2;
    }
    g_out = argv[2];
    // The result is ignored so that an existing directory can be reused. Only the last component
    // of the path is created, so its parent must exist.
    mkdir(g_out.c_str(), 0755);
    Bombs(argv[1]);
    OverflowsAndArithmetic();
    PalettesAndRuns();
    TruncationsAndCorruptions(argv[1]);
    std::printf("%d files\n", g_written);
    return 0;
}
