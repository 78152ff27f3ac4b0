// fuzz/tools/load_one.cpp
// Loads one file through the public entry points with their default arguments (the decoder
// chain, a texture, a cube texture and a surface on the software device's default profile) and
// prints what it cost: the result codes, the growth of the peak resident size over the size
// before the first call, and the time taken. Meant to run once per process, so that each case's
// peak is its own.
// usage: load_one FILE
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzImage.h"
#include "pixel/PixelRegion.h"
#include "surface/SurfaceLoad.h"
#include "texture/CubeTextureFromFile.h"
#include "texture/TextureFromFile.h"

namespace {

// A field of /proc/self/status in kilobytes.
long StatusKilobytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, length) == 0) value = std::atol(line + length + 1);
    }
    std::fclose(f);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_one FILE\n");
        return 2;
    }
    std::vector<uint8_t> file;
    if (FILE* f = std::fopen(argv[1], "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            file.insert(file.end(), buffer, buffer + n);
        std::fclose(f);
    }
    // The block exactly as long as the file, so a read past its end shows.
    const uint32_t size = uint32_t(file.size());
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(data, file.data(), size);
    file.clear();
    file.shrink_to_fit();

    IDirect3DDevice8* device = FuzzDevice(false);
    IDirect3DTexture8* target = nullptr;
    if (FAILED(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &target)))
        return 3;
    IDirect3DSurface8* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    const RuntimeBalance balance;
    const long before = StatusKilobytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();

    HRESULT decoded, texture, cube, surfaceLoad;
    {
        DecodedImage image;
        decoded = DecodeImage(&image, data, size, nullptr);
        if (decoded == S_OK) TouchDecodedImage(&image);
    }
    IDirect3DTexture8* made = nullptr;
    texture = TextureFromMemory(device, data, size, &made);
    if (made) made->Release();
    IDirect3DCubeTexture8* madeCube = nullptr;
    cube = CubeTextureFromMemory(device, data, size, &madeCube);
    if (madeCube) madeCube->Release();
    surfaceLoad = SurfaceFromEncodedMemory(surface, nullptr, nullptr, data, size, nullptr,
                                           USE_DEFAULT, 0, nullptr);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = StatusKilobytes("VmHWM:");
    balance.Check();
    for (HRESULT hr : {texture, cube, surfaceLoad}) CheckResultCode(hr);
    std::printf("%s decode=%08x texture=%08x cube=%08x surface=%08x growth_mb=%.1f seconds=%.3f\n",
                argv[1], unsigned(decoded), unsigned(texture), unsigned(cube),
                unsigned(surfaceLoad), double(peak - before) / 1024.0, seconds);
    surface->Release();
    target->Release();
    std::free(data);
    return 0;
}
