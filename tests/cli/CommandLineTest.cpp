// tests/cli/CommandLineTest.cpp
// tessary's options reach the entry points: command lines and the negotiated result they print,
// checked against the file written; failures give their message and status; a batch goes on
// past a failure; and the bytes written do not depend on the number of workers.
#include <gtest/gtest.h>

#include <cstring>

#include "codecs/image/DecodedImage.h"
#include "tests/cli/CliRunner.h"

namespace {

namespace fs = std::filesystem;

// Reads a 32-bit value in the machine's own byte order; memcpy lets the offset be unaligned. A
// file too short for the read gives 0, and as the widths, heights and level counts expected below
// are all above 0, a missing or cut-off output fails its comparison instead of being read past its
// end.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t v = 0;
    if (bytes.size() >= offset + 4) std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Each case converts the same picture and checks the outcome twice: in the line the tool prints
// and in the header of the DDS file it wrote. A result that is only printed, or only applied,
// therefore fails.
TEST(CommandLineTest, OptionsReachTheEntryPointsAndTheResultIsPrinted) {
    cli::ScratchFolder scratch("tessary_options");
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the tool opens it.
        std::ofstream(scratch.Path() / "tiny.profile")
            << "# a device of 64 x 64 mip-mapped textures\ncaps mipmap\nmax-size 64 64\n"
               "texture R5G6B5 L8\n";
    }
    const std::string ship = cli::Quoted(cli::ShipPicture());
    // A full chain halves the longer side down to 1, rounding down: 256 gives 9 levels, 64 gives
    // 7, and 100x50 gives 7 through 100, 50, 25, 12, 6, 3, 1. On mid-range, 300x20 becomes 256x32,
    // which sits exactly at the 8:1 limit.
    const struct {
        std::string arguments;
        std::string printed;  // after "INPUT -> OUTPUT: "
        uint32_t width, height, levels;
    } cases[] = {
        {"--format DXT1", "256x256, 9 levels, DXT1", 256, 256, 9},
        {"--format dxt5 --mips 4 --filter box --mip-filter point", "256x256, 4 levels, DXT5", 256,
         256, 4},
        // No power-of-two rule on the default device: the full chain of any size.
        {"--size 100x50 --format R5G6B5", "100x50, 7 levels, R5G6B5", 100, 50, 7},
        {"--size 100x50 --mips 1 --format A8R8G8B8 --filter triangle --clamp u,v --dither",
         "100x50, 1 level, A8R8G8B8", 100, 50, 1},
        {"--key 0xFF000000 --format A1R5G5B5 --mips 2", "256x256, 2 levels, A1R5G5B5", 256, 256, 2},
        {"--device small-card --format DXT1",
         "256x256, 9 levels, A1R5G5B5 (DXT1 is not accepted for textures; A1R5G5B5 is the "
         "closest format the device takes)",
         256, 256, 9},
        {"--device small-card --size 1024x768",
         "256x256, 9 levels, R5G6B5 (size 1024x768 -> 256x256: device maximum 256x256, device "
         "needs powers of two)",
         256, 256, 9},
        {"--device mid-range --size 300x20 --format L8",
         "256x32, 9 levels, L8 (size 300x20 -> 256x32: aspect limit 8:1, device needs powers of "
         "two)",
         256, 32, 9},
        {"--device tiny.profile --format A8R8G8B8",
         "64x64, 7 levels, R5G6B5 (size 256x256 -> 64x64: device maximum 64x64; A8R8G8B8 is not "
         "accepted for textures; R5G6B5 is the closest format the device takes)",
         64, 64, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The command runs with the scratch folder as its current folder, so out.dds and
        // tiny.profile need no path.
        const cli::RunResult r =
            cli::RunTessary(scratch.Path(), "convert " + ship + " -o out.dds " + c.arguments);
        EXPECT_EQ(0, r.status) << r.err;
        // The shell strips the quotes from the argument, so the expected line holds the bare path.
        EXPECT_EQ(cli::ShipPicture() + " -> out.dds: " + c.printed + "\n", r.out);
        const std::vector<uint8_t> file = cli::ReadBytes(scratch.Path() / "out.dds");
        // In a DDS file the four magic bytes come first, then the header, which stores height
        // before width: height at byte 12, width at 16, the level count at 28.
        EXPECT_EQ(c.height, U32At(file, 12));
        EXPECT_EQ(c.width, U32At(file, 16));
        EXPECT_EQ(c.levels, U32At(file, 28));
        // Without this, a case that writes nothing would be checked against the file of the case
        // before it.
        fs::remove(scratch.Path() / "out.dds");
    }
}

// Squared error of a picture's red, green and blue bytes against the ship's, both decoded.
uint64_t SquaredErrorAgainstShip(const fs::path& png) {
    // A decoded image can point into the bytes it was made from, so both byte vectors are declared
    // before the images and live until the return.
    const std::vector<uint8_t> shipBytes = cli::ReadBytes(cli::ShipPicture());
    const std::vector<uint8_t> pngBytes = cli::ReadBytes(png);
    DecodedImage ship, picture;
    if (FAILED(DecodeImage(&ship, shipBytes.data(), uint32_t(shipBytes.size()), nullptr)) ||
        FAILED(DecodeImage(&picture, pngBytes.data(), uint32_t(pngBytes.size()), nullptr))) {
        // The largest value stands for a picture that cannot be decoded. If that happens for
        // "high", the strict comparison in the test below cannot hold.
        return UINT64_MAX;
    }
    // The ship's pixels take 3 or 4 bytes depending on its format, while the PNG's are stepped
    // through at 4.
    const uint32_t shipBytesPerPixel = ship.format == D3DFMT_R8G8B8 ? 3 : 4;
    uint64_t error = 0;
    // The bounds come from the ship alone, so the other picture must be at least as large. Level 0
    // of a conversion at the ship's own 256x256 is.
    for (int32_t y = 0; y < ship.rect.bottom; ++y) {
        for (int32_t x = 0; x < ship.rect.right; ++x) {
            // Rows are stepped by the pitch, because they may end in padding.
            const uint8_t* a = ship.pixels + size_t(y) * ship.pitch + size_t(x) * shipBytesPerPixel;
            const uint8_t* b = picture.pixels + size_t(y) * picture.pitch + size_t(x) * 4;
            // The bytes widen to int, so a negative difference squares correctly. One channel adds
            // at most 255 * 255 = 65025; over 256 x 256 pixels of three channels that can reach
            // about 12.8 billion, too much for 32 bits. A fourth byte, where there is one, is left
            // out.
            for (int c = 0; c < 3; ++c) error += uint64_t((a[c] - b[c]) * (a[c] - b[c]));
        }
    }
    return error;
}

// Every quality goes from the picture to DXT1 and back to a PNG of level 0. PNG is lossless, so
// storing the level that way adds no error of its own to the comparison.
TEST(CommandLineTest, RefinedQualityComesCloserToThePicture) {
    cli::ScratchFolder scratch("tessary_quality");
    const std::string ship = cli::Quoted(cli::ShipPicture());
    uint64_t error[3] = {};
    const char* qualities[] = {"fast", "high", "best"};
    for (int q = 0; q < 3; ++q) {
        SCOPED_TRACE(qualities[q]);
        const std::string dds = std::string(qualities[q]) + ".dds";
        cli::RunResult r =
            cli::RunTessary(scratch.Path(), "convert " + ship + " -o " + dds +
                                                " --format DXT1 --quality " + qualities[q]);
        // This stops the test at once, since the next command reads the DDS file this one should
        // have written.
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ(cli::ShipPicture() + " -> " + dds + ": 256x256, 9 levels, DXT1\n", r.out);
        r = cli::RunTessary(scratch.Path(), "convert " + dds + " --level 0 -o level0.png");
        ASSERT_EQ(0, r.status) << r.err;
        // Each round overwrites level0.png, so the error has to be taken before the next quality
        // runs.
        error[q] = SquaredErrorAgainstShip(scratch.Path() / "level0.png");
    }
    // "high" must beat "fast" outright, while "best" may tie with "high" but not fall behind it.
    EXPECT_LT(error[1], error[0]);
    EXPECT_LE(error[2], error[1]);
    const cli::RunResult r =
        cli::RunTessary(scratch.Path(), "convert " + ship + " -o x.dds --quality finest");
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("invalid value \"finest\" for --quality")) << r.err;
}

// The first command writes sky.dds and the later ones read it, so a failure there shows again
// further down.
TEST(CommandLineTest, CubesFromSixFacesAndLevelsBackToPng) {
    cli::ScratchFolder scratch("tessary_cube");
    std::string faces;
    // The six faces are copies of one picture, so the test covers the number of faces and not
    // their order. Copying them into the scratch folder gives short, fixed names for the expected
    // lines.
    for (int f = 0; f < 6; ++f) {
        std::string face = "f";
        face += std::to_string(f);
        face += ".bmp";
        fs::copy_file(cli::ShipPicture(), scratch.Path() / face);
        faces += " " + face;
    }
    cli::RunResult r = cli::RunTessary(
        scratch.Path(), "convert" + faces + " --cube -o sky.dds --format DXT5 --mips 3");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("f0.bmp -> sky.dds: 256x256 cube, 3 levels, DXT5\n", r.out);
    r = cli::RunTessary(scratch.Path(), "info sky.dds");
    EXPECT_EQ("sky.dds: DDS 256x256, depth 1, 3 levels, 6 faces, DXT5\n", r.out);
    // Only the entry for sky.dds is searched for, which leaves the entry for f0.bmp and the text
    // around both unchecked.
    r = cli::RunTessary(scratch.Path(), "info --json sky.dds f0.bmp");
    EXPECT_NE(std::string::npos, r.out.find("{\"file\": \"sky.dds\", \"fileFormat\": \"DDS\", "
                                            "\"width\": 256, \"height\": 256, \"depth\": 1, "
                                            "\"levels\": 3, \"faces\": 6, \"format\": \"DXT5\"}"));
    // Level 2 of a 256x256 face is 256 / 4 = 64 pixels on a side. Faces count from 0, so 5 is the
    // last one.
    r = cli::RunTessary(scratch.Path(), "convert sky.dds --face 5 --level 2 -o face.png");
    EXPECT_EQ(0, r.status) << r.err;
    r = cli::RunTessary(scratch.Path(), "info face.png");
    EXPECT_EQ("face.png: PNG 64x64, depth 1, 1 level, 1 face, A8R8G8B8\n", r.out);
    // The option is well formed and only the opened texture shows that it cannot be met, hence
    // status 1 and not 2.
    r = cli::RunTessary(scratch.Path(), "convert sky.dds --face 6 -o face.png");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("no face 6 (the texture has 6)")) << r.err;
}

TEST(CommandLineTest, FailuresGiveTheirMessageAndStatus) {
    cli::ScratchFolder scratch("tessary_failures");
    { std::ofstream(scratch.Path() / "junk.png") << "not an image at all"; }
    { std::ofstream(scratch.Path() / "bad.profile") << "caps mipmap\nmax-sizes 64 64\n"; }
    { std::ofstream(scratch.Path() / "a-file") << "x"; }
    const std::string ship = cli::Quoted(cli::ShipPicture());
    // Status 1 goes with an input or output that fails, status 2 with a command line that is
    // refused, an unusable device profile included.
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"info missing.png", 1, "tessary: missing.png: file not found (0x80070002)"},
        {"info junk.png", 1, "tessary: junk.png: not a decodable image (0x88760B59)"},
        {"convert missing.png", 1, "tessary: missing.png: file not found (0x80070002)"},
        {"convert junk.png", 1, "tessary: junk.png: not a decodable image (0x88760B59)"},
        {"convert " + ship + " --format DXT9", 2, "tessary: unknown format \"DXT9\""},
        {"convert " + ship + " --device bad.profile", 2,
         "tessary: bad.profile:2: unknown setting \"max-sizes\""},
        {"convert " + ship + " --device no-such-card", 2,
         "tessary: no-such-card: not a built-in device"},
        {"convert " + ship + " --size 10", 2, "tessary: invalid value \"10\" for --size"},
        {"convert " + ship + " --filter cubic", 2, "tessary: invalid value \"cubic\" for --filter"},
        {"convert " + ship + " --frobnicate", 2, "tessary: unknown option \"--frobnicate\""},
        {"convert " + ship + " -j", 2, "tessary: -j needs a value"},
        {"transmogrify x", 2, "tessary: unknown command \"transmogrify\""},
        {"convert a.bmp b.bmp --cube -o c.dds", 2, "tessary: --cube needs six inputs"},
        // The output folder is checked before any work starts.
        {"convert " + ship + " junk.png -o a-file/out/", 1, "tessary: cannot create a-file/out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli::RunResult r = cli::RunTessary(scratch.Path(), c.arguments);
        EXPECT_EQ(c.status, r.status);
        // Finding the message at position 0 means nothing may be printed before it; what follows
        // it is free.
        EXPECT_EQ(0u, r.err.find(c.message)) << r.err;
        // A refused command line also points the user to the help text.
        if (c.status == 2) {
            EXPECT_NE(std::string::npos, r.err.find("tessary --help"));
        }
    }
    // Neither the plain conversion of junk.png nor the one into a folder that cannot be made may
    // leave an output here.
    EXPECT_FALSE(fs::exists(scratch.Path() / "junk.dds"));
    const cli::RunResult help = cli::RunTessary(scratch.Path(), "--help");
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find("--mip-filter"));
}

// A folder with a file that fails: it is reported, the others are converted, the status is 1;
// the bytes of every output are the same with one worker and with eight.
TEST(CommandLineTest, BatchesGoOnPastFailuresAndDoNotDependOnTheWorkerCount) {
    cli::ScratchFolder scratch("tessary_batch");
    const fs::path in = scratch.Path() / "in";
    fs::create_directories(in);
    const fs::path fixtures = fs::path(TESSARY_SOURCE_DIR) / "tests";
    fs::copy_file(cli::ShipPicture(), in / "ship.bmp");
    fs::copy_file(fixtures / "texture/fixtures/Checker.bmp", in / "checker.bmp");
    for (const char* name : {"magick-colour.jpg", "magick-grey.jpg", "magick-progressive.jpg",
                             "magick-rgba-clear-red.png", "netpbm-palette.png",
                             "netpbm-rgb-interlaced.png", "magick-rgb16.png"}) {
        fs::copy_file(fixtures / "codecs/fixtures" / name, in / name);
    }
    { std::ofstream(in / "broken.tga") << "truncated"; }
    // The ship, the checker and the seven codec fixtures; broken.tga is the tenth input and yields
    // no output.
    const size_t images = 9;

    for (const char* format : {"DXT1", "DXT5", "A8R8G8B8", "R5G6B5"}) {
        SCOPED_TRACE(format);
        const std::string common = std::string(" --format ") + format + " --size 96x64 -q";
        // The two runs differ only in the worker count and the output folder, so their files can
        // be compared name by name.
        const cli::RunResult one =
            cli::RunTessary(scratch.Path(), "convert in -o one/ -j 1" + common);
        const cli::RunResult eight =
            cli::RunTessary(scratch.Path(), "convert in -o eight/ -j 8" + common);
        // With -q standard output stays empty, but the failed file and the closing summary still
        // go to standard error.
        for (const cli::RunResult* r : {&one, &eight}) {
            EXPECT_EQ(1, r->status);
            EXPECT_NE(std::string::npos,
                      r->err.find("tessary: in/broken.tga: not a decodable image"))
                << r->err;
            EXPECT_NE(std::string::npos, r->err.find("9 converted, 1 failed")) << r->err;
            EXPECT_EQ("", r->out);
        }
        // Counting the files keeps an empty output folder from passing, as the loop would then
        // compare nothing.
        size_t compared = 0;
        for (const auto& entry : fs::directory_iterator(scratch.Path() / "one")) {
            const std::vector<uint8_t> a = cli::ReadBytes(entry.path());
            // A file missing from the second folder reads as empty and so fails the comparison.
            const std::vector<uint8_t> b =
                cli::ReadBytes(scratch.Path() / "eight" / entry.path().filename());
            // The magic and the header take 4 + 124 = 128 bytes, so a larger file also holds pixel
            // data.
            EXPECT_GT(a.size(), 128u);
            EXPECT_EQ(a, b) << entry.path().filename();
            ++compared;
        }
        EXPECT_EQ(images, compared);
        EXPECT_FALSE(fs::exists(scratch.Path() / "one/broken.dds"));
        // Both folders go before the next format, so that its files are counted from nothing.
        fs::remove_all(scratch.Path() / "one");
        fs::remove_all(scratch.Path() / "eight");
    }
}

}  // namespace
