// tests/gl/FormatsTest.cpp
// What the driver takes (read from it, not from a list), level data made by the library on the
// OpenGL device against the same texture made on the software device, and negotiation meeting
// the driver's formats.
#include <string>

#include "gfx/soft/SoftRuntime.h"
#include "pixel/Negotiation.h"
#include "pixel/PixelRegion.h"
#include "tests/gl/GlFixture.h"
#include "texture/TextureFromFile.h"

namespace {

// Formats that OpenGL 3.3 holds without loss through a direct upload (DXT with S3TC, which
// llvmpipe offers); the rest have no such form.
constexpr D3DFORMAT LOSSLESS[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5,
    D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,
    D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_V8U8,     D3DFMT_Q8W8V8U8, D3DFMT_V16U16,
    D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,
};
constexpr D3DFORMAT REFUSED[] = {
    D3DFMT_P8,     D3DFMT_A8P8,        D3DFMT_A8R3G3B2,  D3DFMT_A4L4,
    D3DFMT_L6V5U5, D3DFMT_X8L8V8U8,    D3DFMT_W11V11U10, D3DFMT_UYVY,
    D3DFMT_YUY2,   D3DFMT_A2B10G10R10, D3DFMT_G16R16,    D3DFMT_A2W10V10U10,
};

bool IsDxt(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 ||
           f == D3DFMT_DXT5;
}

HRESULT Check(IDirect3DDevice8* device, D3DRESOURCETYPE type, D3DFORMAT format) {
    Ref<IDirect3D8> d3d;
    device->GetDirect3D(d3d.Out());
    return d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, type, format);
}

class GlFormatsTest : public GlTest {};

TEST_F(GlFormatsTest, TakesTheLosslessFormatsAndRefusesTheRest) {
    for (D3DFORMAT f : LOSSLESS) {
        EXPECT_EQ(D3D_OK, Check(device.Get(), D3DRTYPE_TEXTURE, f)) << f;
        EXPECT_EQ(D3D_OK, Check(device.Get(), D3DRTYPE_CUBETEXTURE, f)) << f;
        // Compressed volumes are not part of S3TC.
        EXPECT_EQ(IsDxt(f) ? D3DERR_NOTAVAILABLE : D3D_OK,
                  Check(device.Get(), D3DRTYPE_VOLUMETEXTURE, f))
            << f;
    }
    for (D3DFORMAT f : REFUSED) {
        EXPECT_EQ(D3DERR_NOTAVAILABLE, Check(device.Get(), D3DRTYPE_TEXTURE, f)) << f;
    }
    // Drawn into or used for depth: nothing.
    Ref<IDirect3D8> d3d;
    device->GetDirect3D(d3d.Out());
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                     D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8));
    EXPECT_EQ(D3DERR_INVALIDCALL, d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0,
                                                         D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8));
}

TEST_F(GlFormatsTest, CapabilitiesComeFromTheDriver) {
    D3DCAPS8 caps;
    ASSERT_EQ(D3D_OK, device->GetDeviceCaps(&caps));
    GLint maxSize = 0, max3d = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3d);
    EXPECT_EQ(DWORD(maxSize), caps.MaxTextureWidth);
    EXPECT_EQ(DWORD(maxSize), caps.MaxTextureHeight);
    EXPECT_EQ(DWORD(max3d), caps.MaxVolumeExtent);
    EXPECT_EQ(0u,
              caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY |
                                  D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2));
    const DWORD mips = D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP |
                       D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_CUBEMAP |
                       D3DPTEXTURECAPS_VOLUMEMAP;
    EXPECT_EQ(mips, caps.TextureCaps & mips);
    // No power-of-two limit: a 100 x 60 texture is made at its size.
    Ref<IDirect3DTexture8> t;
    ASSERT_EQ(D3D_OK, CreateNegotiatedTexture(device.Get(), 100, 60, 0, 0, D3DFMT_A8R8G8B8,
                                              D3DPOOL_MANAGED, t.Out()));
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, t->GetLevelDesc(0, &desc));
    EXPECT_EQ(100u, desc.Width);
    EXPECT_EQ(60u, desc.Height);
}

// Every level of the texture TextureFromFileExA makes from the picture, read back from OpenGL,
// holds the bytes the software device's lock shows for the same call; in the default pool the
// library stages the levels in system memory and sends them with UpdateTexture.
TEST_F(GlFormatsTest, LevelDataMatchesTheSoftwareDeviceInEveryFormat) {
    const std::string picture = std::string(TESSARY_SOURCE_DIR) + "/Images/Ship.bmp";
    Ref<IDirect3D8> softRuntime(soft::CreateRuntime(soft::AllFormatsProfile()));
    ASSERT_TRUE(softRuntime);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 48;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    Ref<IDirect3DDevice8> softDevice;
    ASSERT_EQ(D3D_OK, softRuntime->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                                softDevice.Out()));
    for (D3DFORMAT format : LOSSLESS) {
        // Colour pictures have no bump-map form; the locks test sends those formats directly.
        if (format == D3DFMT_V8U8 || format == D3DFMT_Q8W8V8U8 || format == D3DFMT_V16U16) {
            continue;
        }
        // A colour key gives the alpha channels something to hold.
        auto load = [&](IDirect3DDevice8* d, D3DPOOL pool, IDirect3DTexture8** out) {
            return TextureFromFileExA(d, picture.c_str(), 64, 64, 0, 0, format, pool, USE_DEFAULT,
                                      USE_DEFAULT, 0xFF000000u, nullptr, nullptr, out);
        };
        Ref<IDirect3DTexture8> expected;
        ASSERT_EQ(D3D_OK, load(softDevice.Get(), D3DPOOL_MANAGED, expected.Out())) << format;
        ASSERT_EQ(7u, expected->GetLevelCount());
        for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", pool " << pool);
            Ref<IDirect3DTexture8> made;
            ASSERT_EQ(D3D_OK, load(device.Get(), pool, made.Out()));
            ASSERT_EQ(expected->GetLevelCount(), made->GetLevelCount());
            for (UINT level = 0; level < made->GetLevelCount(); ++level) {
                D3DSURFACE_DESC desc;
                ASSERT_EQ(D3D_OK, made->GetLevelDesc(level, &desc));
                ASSERT_EQ(format, desc.Format);
                D3DLOCKED_RECT locked;
                ASSERT_EQ(D3D_OK, expected->LockRect(level, &locked, nullptr, D3DLOCK_READONLY));
                const std::vector<uint8_t> rows =
                    PackedRows(locked, format, desc.Width, desc.Height);
                expected->UnlockRect(level);
                EXPECT_EQ(rows, ReadGlLevel(made.Get(), format, 0, level)) << "level " << level;
            }
        }
    }
}

// Refused formats get the substitute the format table's scoring picks among the driver's
// formats: palette data into A8R8G8B8 (cost 0), YUV into X8R8G8B8 (cost 0; A8R8G8B8 would add
// alpha), A8R3G3B2 into A8R8G8B8 (cost 16: wider colour, alpha kept), A4L4 into A4R4G4B4
// (cost 0), X8L8V8U8 into V8U8 (every bump format lacks luminance; V8U8 adds nothing else).
TEST_F(GlFormatsTest, NegotiationSubstitutesForRefusedFormats) {
    const struct {
        D3DFORMAT wanted, chosen;
    } cases[] = {
        {D3DFMT_P8, D3DFMT_A8R8G8B8},       {D3DFMT_UYVY, D3DFMT_X8R8G8B8},
        {D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8}, {D3DFMT_A4L4, D3DFMT_A4R4G4B4},
        {D3DFMT_X8L8V8U8, D3DFMT_V8U8},     {D3DFMT_R3G3B2, D3DFMT_R3G3B2},
    };
    for (const auto& c : cases) {
        UINT width = 32, height = 32, levels = 0;
        D3DFORMAT format = c.wanted;
        ASSERT_EQ(D3D_OK, NegotiateTextureRequirements(device.Get(), &width, &height, &levels, 0,
                                                       &format, D3DPOOL_MANAGED));
        EXPECT_EQ(c.chosen, format) << "wanted " << c.wanted;
        EXPECT_EQ(6u, levels);
    }
}

}  // namespace
