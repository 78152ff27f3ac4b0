// tests/texture/DdsWriterTest.cpp
// The DDS writer: every format the decoder reads goes out and comes back through DecodeImage byte
// for byte, level by level and face by face; header fields of each kind of texture; formats the
// file cannot name, small buffers and failed locks; files replaced whole or left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "codecs/image/DecodedImage.h"
#include "gfx/Ref.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/SoftDevice.h"
#include "texture/DdsWriter.h"

namespace {

// Copies the bytes instead of casting the pointer, as the offset need not suit the alignment of a
// uint32_t. The caller has to make sure that offset + 4 lies within the vector.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

bool IsDxt(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 ||
           f == D3DFMT_DXT5;
}

// Bytes of one row of units and rows of units of a w x h level.
void RowGeometry(D3DFORMAT f, uint32_t w, uint32_t h, uint32_t* rowBytes, uint32_t* rows) {
    // Partial blocks count as whole ones. A 13 x 6 DXT1 level has (13 + 3) / 4 = 4 blocks across
    // and (6 + 3) / 4 = 2 block rows, so 32 bytes a row and 64 in all.
    if (IsDxt(f)) {
        *rowBytes = (w + 3) / 4 * (f == D3DFMT_DXT1 ? 8 : 16);
        *rows = (h + 3) / 4;
        return;
    }
    // Formats not named here count as two bytes per pixel. A format of another size has to be
    // added before its surfaces are filled or compared, or the rows will be cut at the wrong
    // length.
    const uint32_t bytes =
        (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_Q8W8V8U8 || f == D3DFMT_V16U16)
            ? 4
        : (f == D3DFMT_P8 || f == D3DFMT_L8 || f == D3DFMT_A8) ? 1
                                                               : 2;
    *rowBytes = w * bytes;
    *rows = h;
}

// Fills a surface's rows with random bytes and returns them, tightly packed.
std::vector<uint8_t> FillSurface(IDirect3DSurface8* surface, std::mt19937* random) {
    D3DSURFACE_DESC desc;
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one.
    EXPECT_EQ(S_OK, surface->GetDesc(&desc));
    uint32_t rowBytes, rows;
    RowGeometry(desc.Format, desc.Width, desc.Height, &rowBytes, &rows);
    std::vector<uint8_t> bytes(size_t(rowBytes) * rows);
    for (uint8_t& b : bytes) b = uint8_t((*random)());
    D3DLOCKED_RECT locked;
    EXPECT_EQ(S_OK, surface->LockRect(&locked, nullptr, 0));
    for (uint32_t y = 0; y < rows; ++y) {
        // Rows are copied one at a time because the surface's pitch may be larger than the row.
        // The returned bytes leave out that padding, which is how they can be compared with
        // NodeRows.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    &bytes[size_t(y) * rowBytes], rowBytes);
    }
    surface->UnlockRect();
    return bytes;
}

// The node's rows, tightly packed.
std::vector<uint8_t> NodeRows(const DecodedImage& node) {
    uint32_t rowBytes, rows;
    // The right and bottom edges serve as width and height, which holds for nodes whose rectangle
    // starts at the origin.
    RowGeometry(node.format, uint32_t(node.rect.right), uint32_t(node.rect.bottom), &rowBytes,
                &rows);
    std::vector<uint8_t> out(size_t(rowBytes) * rows);
    for (uint32_t y = 0; y < rows; ++y) {
        std::memcpy(&out[size_t(y) * rowBytes], node.pixels + size_t(y) * node.pitch, rowBytes);
    }
    return out;
}

std::vector<uint8_t> SaveToMemory(IDirect3DBaseTexture8* texture,
                                  const PALETTEENTRY* palette = nullptr) {
    // Saving takes two calls: one without a buffer asks for the size, and one fills a buffer of
    // exactly that size. The palette goes to both, since a palettised texture is refused without
    // one even when only the size is asked for.
    UINT bytes = 0;
    EXPECT_EQ(S_OK, SaveTextureToDdsMemory(texture, palette, nullptr, 0, &bytes));
    std::vector<uint8_t> out(bytes);
    UINT written = 0;
    EXPECT_EQ(S_OK, SaveTextureToDdsMemory(texture, palette, out.data(), bytes, &written));
    // The size announced and the size written must agree, or callers that allocate from the first
    // call would get a file with a wrong tail.
    EXPECT_EQ(bytes, written);
    return out;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector,
    // so a comparison with real contents fails instead of crashing.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class DdsWriterTest : public SoftDeviceTest {
protected:
    soft::Profile MakeProfile() override { return soft::AllFormatsProfile(); }
    // Each test runs on a new fixture object and so starts from the same seed, whichever tests ran
    // before it.
    std::mt19937 random{20};
};

// Used by both round-trip tests. A format belongs here only if RowGeometry knows its size and
// DecodeImage returns it without conversion.
const D3DFORMAT DECODER_FORMATS[] = {D3DFMT_DXT1,     D3DFMT_DXT2,    D3DFMT_DXT3,
                                     D3DFMT_DXT4,     D3DFMT_DXT5,    D3DFMT_A8R8G8B8,
                                     D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,  D3DFMT_X1R5G5B5,
                                     D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};

TEST_F(DdsWriterTest, TexturesComeBackByteForByteAtEveryLevel) {
    for (D3DFORMAT format : DECODER_FORMATS) {
        SCOPED_TRACE(format);
        // 13 x 6 has levels 13 x 6, 6 x 3, 3 x 1, 1 x 1: partial blocks and odd rows throughout.
        Ref<IDirect3DTexture8> texture;
        ASSERT_EQ(S_OK, device->CreateTexture(13, 6, 4, 0, format, D3DPOOL_MANAGED, texture.Out()));
        std::vector<std::vector<uint8_t>> written;
        for (UINT level = 0; level < 4; ++level) {
            Ref<IDirect3DSurface8> surface;
            ASSERT_EQ(S_OK, texture->GetSurfaceLevel(level, surface.Out()));
            // The packed bytes are kept level by level as the reference, because the texture
            // itself goes through the writer afterwards.
            written.push_back(FillSurface(surface.Get(), &random));
        }
        const std::vector<uint8_t> file = SaveToMemory(texture.Get());
        DecodedImage image;
        ImageInfo info;
        ASSERT_EQ(S_OK, DecodeImage(&image, file.data(), UINT(file.size()), &info));
        EXPECT_EQ(format, info.format);
        EXPECT_EQ(4u, info.mipLevels);
        // A plain texture has one face, so nothing may hang on the face chain.
        EXPECT_EQ(nullptr, image.nextFace);
        const DecodedImage* node = &image;
        // The levels of one face form a linked list that starts at the face's own node. Each node
        // is checked for null before its rows are read, so a file with too few levels ends the
        // test with a message.
        for (UINT level = 0; level < 4; ++level, node = node->nextLevel) {
            ASSERT_NE(nullptr, node);
            EXPECT_EQ(written[level], NodeRows(*node)) << "level " << level;
        }
    }
}

TEST_F(DdsWriterTest, CubeFacesComeBackInOrder) {
    for (D3DFORMAT format : DECODER_FORMATS) {
        SCOPED_TRACE(format);
        Ref<IDirect3DCubeTexture8> cube;
        // The levels are 8, 4 and 2 pixels wide, so the last one is smaller than a DXT block and
        // tests the rounding up within each face.
        ASSERT_EQ(S_OK, device->CreateCubeTexture(8, 3, 0, format, D3DPOOL_MANAGED, cube.Out()));
        std::vector<std::vector<uint8_t>> written;  // face by face, level by level
        for (UINT face = 0; face < 6; ++face) {
            for (UINT level = 0; level < 3; ++level) {
                Ref<IDirect3DSurface8> surface;
                ASSERT_EQ(S_OK,
                          cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, surface.Out()));
                written.push_back(FillSurface(surface.Get(), &random));
            }
        }
        const std::vector<uint8_t> file = SaveToMemory(cube.Get());
        DecodedImage image;
        ASSERT_EQ(S_OK, DecodeImage(&image, file.data(), UINT(file.size()), nullptr));
        // Runs through written in the order it was filled, faces outside and levels inside. Level
        // 1 of face 2 is therefore entry 2 * 3 + 1 = 7.
        size_t index = 0;
        const DecodedImage* face = &image;
        for (UINT f = 0; f < 6; ++f, face = face->nextFace) {
            ASSERT_NE(nullptr, face);
            const DecodedImage* node = face;
            for (UINT level = 0; level < 3; ++level, node = node->nextLevel) {
                ASSERT_NE(nullptr, node);
                EXPECT_EQ(written[index++], NodeRows(*node)) << "face " << f << " level " << level;
            }
        }
        // After six steps the chain must be at its end, so a seventh face would be noticed.
        EXPECT_EQ(nullptr, face);
    }
}

// What readers look at in the header, per kind of texture and kind of format.
TEST_F(DdsWriterTest, HeaderFieldsDescribeTheTexture) {
    // The expected size field depends on the kind of format. For DXT it is the whole top level, 4
    // * 2 * 16 = 128 bytes for DXT5, and for the others it is one row, 16 * 3 = 48 bytes for
    // R8G8B8. YUY2 is named by a code like DXT but still stores a row size. Rows with more than
    // one level differ in flags by 0x20000 and carry the larger caps value.
    struct Case {
        D3DFORMAT format;
        UINT levels;
        uint32_t flags, pitchOrLinearSize, formatFlags, fourCC, bitCount;
        uint32_t masks[4];
        uint32_t caps;
    } cases[] = {
        // 16 x 8: a DXT1 top level is 4 x 2 blocks of 8 bytes.
        {D3DFMT_DXT1, 5, 0xA1007, 64, 0x4, D3DFMT_DXT1, 0, {0, 0, 0, 0}, 0x401008},
        {D3DFMT_DXT5, 1, 0x81007, 128, 0x4, D3DFMT_DXT5, 0, {0, 0, 0, 0}, 0x1000},
        {D3DFMT_R8G8B8, 1, 0x100F, 48, 0x40, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, 0x1000},
        {D3DFMT_A8R3G3B2, 2, 0x2100F, 32, 0x41, 0, 16, {0xE0, 0x1C, 0x3, 0xFF00}, 0x401008},
        {D3DFMT_A8, 1, 0x100F, 16, 0x2, 0, 8, {0, 0, 0, 0xFF}, 0x1000},
        {D3DFMT_A4L4, 1, 0x100F, 16, 0x20001, 0, 8, {0xF, 0, 0, 0xF0}, 0x1000},
        {D3DFMT_V8U8, 1, 0x100F, 32, 0x80000, 0, 16, {0xFF, 0xFF00, 0, 0}, 0x1000},
        {D3DFMT_L6V5U5, 1, 0x100F, 32, 0x40000, 0, 16, {0x1F, 0x3E0, 0xFC00, 0}, 0x1000},
        {D3DFMT_YUY2, 1, 0x100F, 32, 0x4, D3DFMT_YUY2, 0, {0, 0, 0, 0}, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Ref<IDirect3DTexture8> texture;
        ASSERT_EQ(S_OK, device->CreateTexture(16, 8, c.levels, 0, c.format, D3DPOOL_MANAGED,
                                              texture.Out()));
        const std::vector<uint8_t> f = SaveToMemory(texture.Get());
        // The file starts with the four characters "DDS " read as a little-endian number. The
        // header's own size of 124 follows, which puts the first byte after the header at offset
        // 128.
        EXPECT_EQ(0x20534444u, U32At(f, 0));
        EXPECT_EQ(124u, U32At(f, 4));
        EXPECT_EQ(c.flags, U32At(f, 8));
        // Height is stored before width. The 16 x 8 texture is not square, so swapping the two
        // would be caught.
        EXPECT_EQ(8u, U32At(f, 12));
        EXPECT_EQ(16u, U32At(f, 16));
        EXPECT_EQ(c.pitchOrLinearSize, U32At(f, 20));
        EXPECT_EQ(0u, U32At(f, 24));
        // The level count is written even when it is 1, although the flags do not announce it in
        // that case.
        EXPECT_EQ(c.levels, U32At(f, 28));
        // The pixel format is a block of its own inside the header, and it begins with its own
        // size of 32 bytes. The fields up to the last mask belong to it.
        EXPECT_EQ(32u, U32At(f, 76));
        EXPECT_EQ(c.formatFlags, U32At(f, 80));
        EXPECT_EQ(c.fourCC, U32At(f, 84));
        EXPECT_EQ(c.bitCount, U32At(f, 88));
        for (int m = 0; m < 4; ++m) EXPECT_EQ(c.masks[m], U32At(f, 92 + 4 * m)) << "mask " << m;
        EXPECT_EQ(c.caps, U32At(f, 108));
        // This word stays 0 for a plain texture. The cube and volume tests expect their own values
        // at the same offset.
        EXPECT_EQ(0u, U32At(f, 112));
    }
}

TEST_F(DdsWriterTest, VolumesStoreSlicesOfEachLevelInTurn) {
    Ref<IDirect3DVolumeTexture8> volume;
    ASSERT_EQ(S_OK,
              device->CreateVolumeTexture(4, 2, 3, 2, 0, D3DFMT_L8, D3DPOOL_MANAGED, volume.Out()));
    std::vector<uint8_t> expected;
    for (UINT level = 0; level < 2; ++level) {
        Ref<IDirect3DVolume8> box;
        ASSERT_EQ(S_OK, volume->GetVolumeLevel(level, box.Out()));
        D3DVOLUME_DESC desc;
        ASSERT_EQ(S_OK, box->GetDesc(&desc));
        D3DLOCKED_BOX locked;
        ASSERT_EQ(S_OK, box->LockBox(&locked, nullptr, 0));
        for (UINT z = 0; z < desc.Depth; ++z) {
            for (UINT y = 0; y < desc.Height; ++y) {
                for (UINT x = 0; x < desc.Width; ++x) {
                    const uint8_t v = uint8_t(random());
                    // The address uses the pitches of the locked box, while expected collects the
                    // same values without padding. The loops run by level, slice, row and column,
                    // which is the order the file has to follow.
                    static_cast<uint8_t*>(
                        locked.pBits)[z * locked.SlicePitch + y * locked.RowPitch + x] = v;
                    expected.push_back(v);
                }
            }
        }
        box->UnlockBox();
    }
    const std::vector<uint8_t> f = SaveToMemory(volume.Get());
    // The levels take 4 * 2 * 3 = 24 and 2 * 1 * 1 = 2 bytes, so the file is 154 bytes long. The
    // depth halves along with the other two sides.
    ASSERT_EQ(128 + expected.size(), f.size());  // 4 x 2 x 3, then 2 x 1 x 1
    EXPECT_EQ(0x82100Fu, U32At(f, 8));           // depth and mip count flags
    // The field holds the depth of the top level, where a flat texture has 0.
    EXPECT_EQ(3u, U32At(f, 24));
    EXPECT_EQ(2u, U32At(f, 28));
    EXPECT_EQ(0x401008u, U32At(f, 108));
    EXPECT_EQ(0x200000u, U32At(f, 112));
    EXPECT_EQ(expected, std::vector<uint8_t>(f.begin() + 128, f.end()));
}

TEST_F(DdsWriterTest, CubeAndPaletteFields) {
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(S_OK, device->CreateCubeTexture(4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, cube.Out()));
    PALETTEENTRY palette[256];
    // The channels run differently, one up, one down, one constant and one at half speed, so two
    // channels written in the wrong order would not compare equal.
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), 7, uint8_t(i / 2)};
    const std::vector<uint8_t> f = SaveToMemory(cube.Get(), palette);
    // The header is followed by 256 palette entries of 4 bytes and then six faces of 4 * 4
    // one-byte pixels, 1248 bytes in all. The palette is stored once for the whole cube.
    ASSERT_EQ(128u + 1024 + 6 * 16, f.size());
    EXPECT_EQ(0x20u, U32At(f, 80));
    EXPECT_EQ(8u, U32At(f, 88));
    EXPECT_EQ(0x1008u, U32At(f, 108));
    // The cube bit 0x200 and the six face bits from 0x400 to 0x8000 add up to 0xFE00, so all faces
    // are marked as present.
    EXPECT_EQ(0xFE00u, U32At(f, 112));
    EXPECT_EQ(0, std::memcmp(f.data() + 128, palette, 1024));
    UINT bytes;
    // Without a palette the indices would have no colours, so the call is refused even though it
    // only asks for a size.
    EXPECT_EQ(D3DERR_INVALIDCALL, SaveTextureToDdsMemory(cube.Get(), nullptr, nullptr, 0, &bytes));
}

TEST_F(DdsWriterTest, RefusesWhatItCannotWrite) {
    for (D3DFORMAT format : {D3DFMT_A8P8, D3DFMT_W11V11U10, D3DFMT_A2B10G10R10}) {
        Ref<IDirect3DTexture8> texture;
        ASSERT_EQ(S_OK, device->CreateTexture(4, 4, 1, 0, format, D3DPOOL_MANAGED, texture.Out()));
        // A value the writer would not produce. It has to be still there after the refusal, which
        // shows that the out-parameter is written on success only.
        UINT bytes = 77;
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  SaveTextureToDdsMemory(texture.Get(), nullptr, nullptr, 0, &bytes));
        EXPECT_EQ(77u, bytes);
        EXPECT_EQ(D3DERR_INVALIDCALL, SaveTextureToDdsFileA(texture.Get(), nullptr, "unused.dds"));
    }
    Ref<IDirect3DTexture8> texture;
    ASSERT_EQ(S_OK,
              device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, texture.Out()));
    UINT bytes = 0;
    EXPECT_EQ(D3DERR_INVALIDCALL, SaveTextureToDdsMemory(nullptr, nullptr, nullptr, 0, &bytes));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              SaveTextureToDdsMemory(texture.Get(), nullptr, nullptr, 0, nullptr));
    ASSERT_EQ(S_OK, SaveTextureToDdsMemory(texture.Get(), nullptr, nullptr, 0, &bytes));
    // The header takes 128 bytes and the pixels 4 * 4 * 2 = 32. This size is used again below for
    // a buffer that is one byte short and for one that fits.
    EXPECT_EQ(128u + 32, bytes);
    std::vector<uint8_t> small(bytes - 1);
    UINT written = 5;
    // One missing byte is enough for a refusal. The count in written keeps its 5, so a caller
    // cannot mistake the call for a partial save.
    EXPECT_EQ(D3DERR_INVALIDCALL, SaveTextureToDdsMemory(texture.Get(), nullptr, small.data(),
                                                         UINT(small.size()), &written));
    EXPECT_EQ(5u, written);
    EXPECT_EQ(D3DERR_INVALIDCALL, SaveTextureToDdsFileA(texture.Get(), nullptr, nullptr));

    // Default-pool levels cannot be locked: the lock's result comes back.
    Ref<IDirect3DTexture8> unlockable;
    ASSERT_EQ(S_OK,
              device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, unlockable.Out()));
    // The buffer has the full size, so the size check cannot be the reason for the failure
    // expected next.
    std::vector<uint8_t> buffer(bytes);
    EXPECT_EQ(D3DERR_INVALIDCALL,
              SaveTextureToDdsMemory(unlockable.Get(), nullptr, buffer.data(), bytes, &written));
}

TEST_F(DdsWriterTest, FilesAreReplacedWholeOrLeftAlone) {
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder, which matters because the entries are counted at the end.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dds_writer_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "out.dds";
    { std::ofstream(target) << "old contents"; }

    Ref<IDirect3DTexture8> texture;
    ASSERT_EQ(S_OK, device->CreateTexture(8, 8, 4, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.Out()));
    for (UINT level = 0; level < 4; ++level) {
        Ref<IDirect3DSurface8> surface;
        ASSERT_EQ(S_OK, texture->GetSurfaceLevel(level, surface.Out()));
        // The returned bytes are not needed, as the files are compared with what the memory form
        // writes for the same texture.
        FillSurface(surface.Get(), &random);
    }
    // A lock that fails half-way leaves the old file and no temporary beside it.
    soft::FailNthCall(soft::FAULT_LOCK, 3);
    // The texture has four levels, so the third lock fails when two have already been read. The
    // writer must not have touched the target by then.
    EXPECT_EQ(E_OUTOFMEMORY, SaveTextureToDdsFileA(texture.Get(), nullptr, target.c_str()));
    // The fault has to be disarmed before the saves below, which are expected to get all their
    // locks.
    soft::DisarmFaults();
    const std::vector<uint8_t> old = ReadFile(target);
    EXPECT_EQ("old contents", std::string(old.begin(), old.end()));

    ASSERT_EQ(S_OK, SaveTextureToDdsFileA(texture.Get(), nullptr, target.c_str()));
    // The file form and the memory form must give identical bytes, so the header and round-trip
    // tests above hold for files too.
    EXPECT_EQ(SaveToMemory(texture.Get()), ReadFile(target));
    // The accented letter goes after the extension, which makes a second file beside the first. It
    // lies outside ASCII, so the file is found again only if the wide name is converted correctly.
    const std::u16string wide = target.u16string() + u"\u00e9";
    ASSERT_EQ(S_OK, SaveTextureToDdsFileW(texture.Get(), nullptr, wide.c_str()));
    EXPECT_EQ(SaveToMemory(texture.Get()), ReadFile(std::filesystem::path(wide)));

    // Errors fold like the loaders': a missing folder, a folder in the way.
    EXPECT_EQ(HRESULT(0x80070003u),
              SaveTextureToDdsFileA(texture.Get(), nullptr, (folder / "no/such.dds").c_str()));
    EXPECT_EQ(HRESULT(0x80070005u), SaveTextureToDdsFileA(texture.Get(), nullptr, folder.c_str()));
    // The count comes after the failed saves as well as the good ones, so a temporary left in this
    // folder by any of them would raise it above two.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(2u, entries);  // out.dds and its wide-named twin, no temporaries
    std::filesystem::remove_all(folder);
}

// Every failed fetch, lock or allocation comes back as its own result, with nothing written and
// no reference left behind (the fixture counts live objects at the end).
TEST_F(DdsWriterTest, FailuresOfTheRuntimeAndOfMemoryComeBack) {
    Ref<IDirect3DCubeTexture8> cube;
    ASSERT_EQ(S_OK, device->CreateCubeTexture(8, 2, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, cube.Out()));
    // Saved while no fault is armed, this is the reference for the successful runs of both sweeps
    // and for the file at the end.
    const std::vector<uint8_t> whole = SaveToMemory(cube.Get());
    for (soft::Fault kind : {soft::FAULT_GET_LEVEL, soft::FAULT_LOCK}) {
        const uint32_t failures = softtest::SweepFaults(
            kind,
            [&] {
                std::vector<uint8_t> buffer(whole.size());
                UINT written = 0;
                const HRESULT hr = SaveTextureToDdsMemory(cube.Get(), nullptr, buffer.data(),
                                                          UINT(buffer.size()), &written);
                // The count starts at 0 and has to stay there on failure, even when the failing
                // call comes after several surfaces were already copied.
                EXPECT_EQ(SUCCEEDED(hr) ? whole.size() : 0u, written);
                if (SUCCEEDED(hr)) {
                    EXPECT_EQ(whole, buffer);
                }
                return hr;
            },
            [](HRESULT hr, uint32_t failedAt) {
                EXPECT_EQ(failedAt ? E_OUTOFMEMORY : S_OK, hr) << "failed at " << failedAt;
            });
        EXPECT_EQ(12u, failures);  // six faces of two levels
    }
    const std::string target =
        (std::filesystem::temp_directory_path() / ("dds_alloc_" + std::to_string(getpid())))
            .string();
    // The file form is swept here because it adds the work on names and files to that of the
    // memory form.
    const uint64_t failures = testing_alloc::SweepAllocationFailures(
        [&] { return SaveTextureToDdsFileA(cube.Get(), nullptr, target.c_str()); },
        [&](HRESULT hr, uint64_t failedAt) {
            // Each failed allocation has to end the save with E_OUTOFMEMORY. None may be passed
            // over, unlike in a sweep that also accepts a success.
            EXPECT_EQ(failedAt ? E_OUTOFMEMORY : S_OK, hr) << "failed at " << failedAt;
            // The file may exist only after the run without a failure. This relies on the name
            // being unused at the start and on the clean run coming last, since an earlier success
            // would leave a file for the failing runs to find.
            EXPECT_EQ(failedAt == 0, std::filesystem::exists(target));
        });
    EXPECT_GE(failures, 1u);
    // The file left by the clean run is compared in full, so the failed attempts before it had no
    // effect on what is finally written.
    EXPECT_EQ(whole, ReadFile(target));
    std::filesystem::remove(target);
}

}  // namespace
