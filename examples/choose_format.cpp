// examples/choose_format.cpp
// A texture in a chosen format with a chosen number of mip levels, on the default software
// device (six formats) and on one that accepts all 29; prints what negotiation chose on each.
// usage: choose_format FILE FORMAT LEVELS   (FORMAT: one of the names below; LEVELS 0: all)
#include <tessary/Tessary.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const struct {
    const char* name;
    D3DFORMAT format;
} FORMATS[] = {
    {"A8R8G8B8", D3DFMT_A8R8G8B8},
    {"X8R8G8B8", D3DFMT_X8R8G8B8},
    {"R5G6B5", D3DFMT_R5G6B5},
    {"A4R4G4B4", D3DFMT_A4R4G4B4},
    {"L8", D3DFMT_L8},
    {"P8", D3DFMT_P8},
    {"DXT1", D3DFMT_DXT1},
    {"DXT3", D3DFMT_DXT3},
    {"DXT5", D3DFMT_DXT5},
};

const char* NameOf(D3DFORMAT format) {
    for (const auto& f : FORMATS) {
        if (f.format == format) return f.name;
    }
    return "another format";
}

void Load(const char* deviceName, IDirect3DDevice8* device, const char* file, D3DFORMAT format,
          UINT levels) {
    Ref<IDirect3DTexture8> texture;
    ImageInfo image;
    // USE_DEFAULT: the image's own size, the default filters; 0: no colour key.
    const HRESULT hr = TextureFromFileExA(device, file, USE_DEFAULT, USE_DEFAULT, levels, 0, format,
                                          D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, &image,
                                          nullptr, texture.Out());
    if (FAILED(hr)) {
        std::printf("%s: %s\n", deviceName, DescribeResult(hr).text);
        return;
    }
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    std::printf("%s: image %u x %u -> texture %u x %u, %s, %u levels\n", deviceName, image.width,
                image.height, desc.Width, desc.Height, NameOf(desc.Format),
                texture->GetLevelCount());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: choose_format FILE FORMAT LEVELS\n");
        return 2;
    }
    D3DFORMAT format = D3DFMT_UNKNOWN;
    for (const auto& f : FORMATS) {
        if (std::strcmp(f.name, argv[2]) == 0) format = f.format;
    }
    const UINT levels = UINT(std::strtoul(argv[3], nullptr, 10));
    std::printf("asked for %s with %u levels\n", NameOf(format), levels);

    Ref<IDirect3DDevice8> plain, every;
    HRESULT hr = soft::CreateHeadlessDevice(64, 64, plain.Out());
    if (SUCCEEDED(hr)) hr = soft::CreateAllFormatsDevice(64, 64, every.Out());
    if (FAILED(hr)) {
        std::printf("no device: %s\n", DescribeResult(hr).text);
        return 1;
    }
    Load("default device", plain.Get(), argv[1], format, levels);
    Load("all-formats device", every.Get(), argv[1], format, levels);
}
