// tests/cli/ExternalReadersTest.cpp
// Our DDS files as real clients read them: ImageMagick (identify, convert) and Pillow open the
// files tessary writes, mip chains and a cube map included, and find our level 0. Uncompressed
// formats match exactly (R5G6B5 in its stored bits: readers widen 5 and 6 bits differently);
// DXT files match our own decoder's pixels exactly in alpha and within one step in colour, since
// each decoder rounds the colours between the two endpoints its own way.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/Ref.h"
#include "pixel/PixelRegion.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/SoftDevice.h"
#include "texture/CubeTextureFromFile.h"
#include "texture/TextureFromFile.h"

namespace {

namespace fs = std::filesystem;

enum class Match { Exact, Bits565, Dxt };

// Reads a command's standard output as bytes.
std::vector<uint8_t> Capture(const std::string& command) {
    std::vector<uint8_t> out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

bool HaveTool(const std::string& check) {
    return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

class ExternalReadersTest : public SoftDeviceTest {
protected:
    // No power-of-two rule, so that level 0 loads at its own size.
    soft::Profile MakeProfile() override {
        soft::Profile p = soft::AllFormatsProfile();
        p.caps.TextureCaps &= ~D3DPTEXTURECAPS_POW2;
        return p;
    }

    // Level 0 (of face 0) as RGBA bytes, through our own decoders.
    std::vector<uint8_t> OurLevel0(const fs::path& file, bool cube) {
        Ref<IDirect3DSurface8> surface;
        Ref<IDirect3DTexture8> texture;
        Ref<IDirect3DCubeTexture8> cubeTexture;
        if (cube) {
            EXPECT_EQ(S_OK,
                      CubeTextureFromFileExA(device, file.c_str(), USE_DEFAULT, 1, 0,
                                             D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, FILTER_NONE,
                                             FILTER_NONE, 0, nullptr, nullptr, cubeTexture.Out()));
            if (!cubeTexture) return {};
            cubeTexture->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, surface.Out());
        } else {
            EXPECT_EQ(S_OK, TextureFromFileExA(device, file.c_str(), USE_DEFAULT, USE_DEFAULT, 1, 0,
                                               D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, FILTER_NONE,
                                               FILTER_NONE, 0, nullptr, nullptr, texture.Out()));
            if (!texture) return {};
            texture->GetSurfaceLevel(0, surface.Out());
        }
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(S_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        std::vector<uint8_t> rgba;
        for (UINT y = 0; y < desc.Height; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x) {
                const uint8_t* p = row + 4 * x;  // blue, green, red, alpha
                rgba.insert(rgba.end(), {p[2], p[1], p[0], p[3]});
            }
        }
        surface->UnlockRect();
        return rgba;
    }
};

void ExpectSamePixels(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs,
                      Match match) {
    ASSERT_EQ(ours.size(), theirs.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const bool alpha = i % 4 == 3;
        const int a = ours[i], b = theirs[i];
        bool same = a == b;
        if (match == Match::Bits565 && !alpha) {
            const int shift = i % 4 == 1 ? 2 : 3;  // green keeps six bits
            same = a >> shift == b >> shift;
        } else if (match == Match::Dxt && !alpha) {
            same = std::abs(a - b) <= 1;
        }
        if (!same) ++mismatches;
    }
    EXPECT_EQ(0u, mismatches);
}

TEST_F(ExternalReadersTest, ImageMagickAndPillowReadOurFiles) {
    if (!HaveTool("identify -version") || !HaveTool("/usr/bin/python3 -c 'import PIL'")) {
        GTEST_SKIP() << "ImageMagick or Pillow is not installed";
    }
    cli::ScratchFolder scratch("tessary_readers");
    std::string faces;
    for (int f = 0; f < 6; ++f) faces += " '" + cli::ShipPicture() + "'";
    ASSERT_EQ(0, cli::RunTessary(scratch.Path(),
                                 "convert" + faces + " --cube --format DXT5 -o cube.dds -q")
                     .status);
    const struct {
        std::string format;
        Match match;
        bool pillow;  // Pillow 9 reads no 16-bit files and reads 32-bit RGB as 24-bit
        bool cube;
    } cases[] = {
        {"DXT1", Match::Dxt, true, false},        {"DXT3", Match::Dxt, true, false},
        {"DXT5", Match::Dxt, true, false},        {"A8R8G8B8", Match::Exact, true, false},
        {"X8R8G8B8", Match::Exact, false, false}, {"R5G6B5", Match::Bits565, false, false},
        {"cube", Match::Dxt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string name = c.cube ? "cube.dds" : c.format + ".dds";
        const fs::path file = scratch.Path() / name;
        if (!c.cube) {
            // 200 x 120 with its full chain: the readers must step over every level.
            ASSERT_EQ(0, cli::RunTessary(scratch.Path(), "convert '" + cli::ShipPicture() +
                                                             "' --size 200x120 --format " +
                                                             c.format + " -o " + name + " -q")
                             .status);
        }
        const std::string size = c.cube ? "256x256" : "200x120";
        const std::vector<uint8_t> ours = OurLevel0(file, c.cube);

        const std::vector<uint8_t> identified =
            Capture("identify -format '%m %wx%h\\n' '" + file.string() + "[0]'");
        EXPECT_EQ("DDS " + size + "\n", std::string(identified.begin(), identified.end()));
        ExpectSamePixels(ours, Capture("convert '" + file.string() + "[0]' -depth 8 RGBA:-"),
                         c.match);
        // The PNG form a user would look at holds the same pixels.
        const fs::path png = scratch.Path() / (c.format + ".png");
        ASSERT_EQ(
            0, std::system(
                   ("convert '" + file.string() + "[0]' png:- > '" + png.string() + "'").c_str()));
        ExpectSamePixels(ours, Capture("convert '" + png.string() + "' -depth 8 RGBA:-"), c.match);

        if (c.pillow) {
            ExpectSamePixels(ours,
                             Capture("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                     "sys.stdout.buffer.write(Image.open('" +
                                     file.string() + "').convert('RGBA').tobytes())\""),
                             c.match);
        }
    }
}

}  // namespace
