// tests/cli/RefinedQualityTest.cpp
// The refined conversion at the image's size loads the image once, in A8R8G8B8, and compresses
// every level from that chain: its files are the bytes of the library calls it stands for (the
// image loaded in A8R8G8B8, its chain generated in one texture, each level compressed by
// CompressSurface), whatever the number of workers that share the bands of a level.
#include <gtest/gtest.h>

#include "gfx/Ref.h"
#include "gfx/soft/HeadlessDevice.h"
#include "pixel/PixelRegion.h"
#include "surface/MipLevels.h"
#include "surface/SurfaceCompress.h"
#include "surface/SurfaceLoad.h"
#include "tests/cli/CliRunner.h"
#include "texture/DdsWriter.h"
#include "texture/TextureFromFile.h"

namespace {

namespace fs = std::filesystem;

// The library-side meaning of one set of command-line options. The test pairs the two by hand, so
// a case whose options change needs its values here changed as well.
struct Expected {
    D3DFORMAT format;
    UINT levels;  // 0: the full chain
    DWORD mipFilter;
    DWORD quality;
};

// The DDS file the library calls make of the image file.
std::vector<uint8_t> LibraryFile(IDirect3DDevice8* device, const fs::path& image,
                                 const Expected& e) {
    // The top texture holds the loaded image, the chain its uncompressed levels, and the last one
    // the compressed result. Every level is compressed from the uncompressed chain, so the loss in
    // one level does not carry into the next.
    Ref<IDirect3DTexture8> top, chain, texture;
    EXPECT_EQ(D3D_OK, TextureFromFileExA(device, image.c_str(), USE_DEFAULT, USE_DEFAULT, 1, 0,
                                         D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, USE_DEFAULT, e.mipFilter,
                                         0, nullptr, nullptr, top.Out()));
    // The empty result then fails the caller's size check, and the calls below never use a null
    // texture.
    if (!top) return {};
    D3DSURFACE_DESC desc;
    top->GetLevelDesc(0, &desc);
    // Both textures get the same size and level count, so the loop below can pair their levels by
    // index.
    EXPECT_EQ(D3D_OK, device->CreateTexture(desc.Width, desc.Height, e.levels, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, chain.Out()));
    EXPECT_EQ(D3D_OK, device->CreateTexture(desc.Width, desc.Height, e.levels, 0, e.format,
                                            D3DPOOL_MANAGED, texture.Out()));
    {
        // Sizes and formats are equal here, so the step is a plain copy with no filter. The block
        // ends the two surface references before the chain is filtered.
        Ref<IDirect3DSurface8> from, to;
        top->GetSurfaceLevel(0, from.Out());
        chain->GetSurfaceLevel(0, to.Out());
        EXPECT_EQ(D3D_OK, SurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr,
                                             nullptr, FILTER_NONE, 0));
    }
    // Fills the remaining levels from level 0, which therefore has to be copied in first.
    EXPECT_EQ(D3D_OK, GenerateMipLevels(chain.Get(), nullptr, 0, e.mipFilter));
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        Ref<IDirect3DSurface8> from, to;
        chain->GetSurfaceLevel(level, from.Out());
        texture->GetSurfaceLevel(level, to.Out());
        EXPECT_EQ(D3D_OK, CompressSurface(to.Get(), from.Get(), nullptr, nullptr, FILTER_NONE, 0,
                                          e.quality));
    }
    // The first call has no buffer and only reports the size needed; the second fills a buffer of
    // that size.
    UINT bytes = 0;
    EXPECT_EQ(D3D_OK, SaveTextureToDdsMemory(texture.Get(), nullptr, nullptr, 0, &bytes));
    std::vector<uint8_t> file(bytes);
    EXPECT_EQ(D3D_OK, SaveTextureToDdsMemory(texture.Get(), nullptr, file.data(), bytes, &bytes));
    return file;
}

// Every case runs with one worker and with eight, and both are held against the same library
// result. That also makes the two runs equal to each other.
TEST(RefinedQualityTest, OneLoadWritesTheBytesOfTheLibraryCallsWhateverTheWorkers) {
    cli::ScratchFolder scratch("tessary_refined");
    const fs::path in = scratch.Path() / "in";
    fs::create_directories(in);
    const fs::path fixtures = fs::path(TESSARY_SOURCE_DIR) / "tests/codecs/fixtures";
    fs::copy_file(cli::ShipPicture(), in / "ship.bmp");
    fs::copy_file(fixtures / "magick-rgba-clear-red.png", in / "clear-red.png");
    fs::copy_file(fixtures / "magick-colour.jpg", in / "colour.jpg");
    // Sizes that are not whole blocks, and one large enough for many bands of block rows.
    const std::string ship = cli::Quoted(cli::ShipPicture());
    // 301 and 203 leave 1 and 3 pixels over after whole blocks of four, 1030 and 771 leave 2 and
    // 3. The height of 771 makes 193 rows of blocks. The files land in the input folder, so the
    // batches below convert them too.
    for (const char* size : {"301x203", "1030x771"}) {
        const cli::RunResult r =
            cli::RunTessary(scratch.Path(), "convert " + ship + " --size " + size +
                                                " --format A8R8G8B8 -q -o in/ship" + size + ".dds");
        ASSERT_EQ(0, r.status) << r.err;
    }
    // The tool's default device: every format at any size, mip chains of any size.
    soft::Profile profile = soft::AllFormatsProfile();
    // The assignment replaces all the texture flags, so any power-of-two rule in the profile goes
    // and 301x203 can be created as it is.
    profile.caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    Ref<IDirect3DDevice8> device;
    ASSERT_EQ(D3D_OK, soft::CreateHeadlessDevice(profile, 64, 64, device.Out()));

    // Cases without --quality expect the high setting, so they also pin down the tool's default.
    const struct {
        const char* options;
        Expected expected;
    } cases[] = {
        {"--format DXT1", {D3DFMT_DXT1, 0, USE_DEFAULT, DXT_QUALITY_HIGH}},
        {"--format DXT1 --quality best --mips 3", {D3DFMT_DXT1, 3, USE_DEFAULT, DXT_QUALITY_BEST}},
        {"--format DXT5 --mip-filter triangle",
         {D3DFMT_DXT5, 0, FILTER_TRIANGLE, DXT_QUALITY_HIGH}},
        {"--format DXT2 --mip-filter point --mips 2",
         {D3DFMT_DXT2, 2, FILTER_POINT, DXT_QUALITY_HIGH}},
        {"--format DXT3 --quality high", {D3DFMT_DXT3, 0, USE_DEFAULT, DXT_QUALITY_HIGH}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        for (const char* workers : {"1", "8"}) {
            SCOPED_TRACE(workers);
            const cli::RunResult r =
                cli::RunTessary(scratch.Path(), std::string("convert in -o out/ -q -j ") + workers +
                                                    " " + c.options);
            ASSERT_EQ(0, r.status) << r.err;
            size_t compared = 0;
            for (const auto& entry : fs::directory_iterator(in)) {
                SCOPED_TRACE(entry.path().filename());
                // The tool names each output after its input, with the extension replaced.
                const fs::path written =
                    scratch.Path() / "out" / entry.path().filename().replace_extension(".dds");
                const std::vector<uint8_t> expected =
                    LibraryFile(device.Get(), entry.path(), c.expected);
                ASSERT_GT(expected.size(), 128u);
                const std::vector<uint8_t> got = cli::ReadBytes(written);
                // Finds the first differing byte for the failure message. Comparing inside
                // EXPECT_TRUE keeps whole files out of the test log.
                size_t at = 0;
                while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
                EXPECT_TRUE(got == expected) << "sizes " << got.size() << " and " << expected.size()
                                             << ", first difference at " << at;
                ++compared;
            }
            // Three copied pictures and the two resized ones; a lower count would mean inputs went
            // unchecked.
            EXPECT_EQ(5u, compared);
            // Stale files would otherwise hide an output that the next run fails to write.
            fs::remove_all(scratch.Path() / "out");
        }
    }
}

}  // namespace
