// bench/BenchSupport.cpp
// bench/BenchSupport.cpp
// Pictures and encoded files cached by size, the two devices, and the counters.
#include "bench/BenchSupport.h"

#include <map>
#include <tuple>

#include "bench/BenchPictures.h"
#include "gfx/soft/SoftRuntime.h"

// Supplies benchmark inputs and devices, made on first request and kept in function-local statics
// for the rest of the process. An encoded file starts from the cached picture of the same size,
// and the DXT1 kind also goes through the storage device. The devices are set up alike and differ
// in the profile behind their runtime. The remaining helpers give benchmarks common picture sizes
// and a throughput counter.
const char* BenchFileName(BenchFile file) {
    switch (file) {
        case BenchFile::Bmp24:
            return "bmp24";
        case BenchFile::PngRgb:
            return "png_rgb";
        case BenchFile::PngRgba:
            return "png_rgba";
        case BenchFile::Jpeg:
            return "jpeg_q90";
        case BenchFile::JpegProgressive:
            return "jpeg_progressive";
        case BenchFile::TgaRaw:
            return "tga_raw";
        case BenchFile::TgaRle:
            return "tga_rle";
        case BenchFile::Ppm:
            return "ppm_p6";
        case BenchFile::DdsDxt1:
            return "dds_dxt1";
    }
    // Reached for a value that no case above names.
    return "?";
}

const std::vector<uint32_t>& BenchPicture(uint32_t width, uint32_t height) {
    // A std::map does not move its elements when others are added, so references returned earlier
    // stay valid as the cache grows.
    static std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> cache;
    auto& picture = cache[{width, height}];
    if (picture.empty()) picture = MakePicture(width, height);
    return picture;
}

const std::vector<uint8_t>& BenchEncoded(BenchFile file, uint32_t width, uint32_t height) {
    static std::map<std::tuple<BenchFile, uint32_t, uint32_t>, std::vector<uint8_t>> cache;
    auto& bytes = cache[{file, width, height}];
    // Empty means not made yet. An encoder that yields nothing, as EncodeDdsDxt1 does on failure,
    // is therefore tried again at the next call.
    if (!bytes.empty()) return bytes;
    const auto& p = BenchPicture(width, height);
    switch (file) {
        case BenchFile::Bmp24:
            bytes = EncodeBmp24(p, width, height);
            break;
        case BenchFile::PngRgb:
            bytes = EncodePng(p, width, height, false);
            break;
        case BenchFile::PngRgba:
            bytes = EncodePng(p, width, height, true);
            break;
        case BenchFile::Jpeg:
            bytes = EncodeJpeg(p, width, height, 90);
            break;
        case BenchFile::JpegProgressive:
            bytes = EncodeJpeg(p, width, height, 90, true);
            break;
        case BenchFile::TgaRaw:
            bytes = EncodeTga(p, width, height, false);
            break;
        case BenchFile::TgaRle:
            bytes = EncodeTga(p, width, height, true);
            break;
        case BenchFile::Ppm:
            bytes = EncodePpm(p, width, height);
            break;
        case BenchFile::DdsDxt1:
            bytes = EncodeDdsDxt1(p, width, height);
            break;
    }
    return bytes;
}

namespace {

// A windowed 640 x 480 device with no window of its own; the device keeps its runtime.
IDirect3DDevice8* MakeDevice(IDirect3D8* d3d) {
    IDirect3DDevice8* made = nullptr;
    if (!d3d) return made;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &made);
    // Gives up the reference passed in, whether or not a device was made, so the caller must not
    // use d3d afterwards.
    d3d->Release();
    return made;
}

// The runtime's lock checks hash a whole level at every read-only lock; a real runtime's lock is
// free, so the benchmarks measure the library without them.
IDirect3D8* BenchRuntime(const soft::Profile& profile) {
    soft::EnableLockChecks(false);
    return soft::CreateRuntime(profile);
}

}  // namespace

IDirect3DDevice8* BenchDevice() {
    // The initialiser runs once, even with several threads calling, so later calls get the same
    // pointer, null included. Callers share it and must not release it as their own.
    static IDirect3DDevice8* device = MakeDevice(BenchRuntime(soft::DefaultProfile()));
    return device;
}

IDirect3DDevice8* BenchLargeDevice() {
    static IDirect3DDevice8* device = [] {
        soft::Profile profile = soft::DefaultProfile();
        // Raised before the runtime is built from the profile; everything else stays as in
        // BenchDevice.
        profile.caps.MaxTextureWidth = profile.caps.MaxTextureHeight = 8192;
        return MakeDevice(BenchRuntime(profile));
    }();
    return device;
}

IDirect3DDevice8* BenchStorageDevice() {
    // EncodeDdsDxt1 creates its DXT1 texture on this device, hence the profile with all formats.
    static IDirect3DDevice8* device = MakeDevice(BenchRuntime(soft::AllFormatsProfile()));
    return device;
}

void PictureSizes(benchmark::internal::Benchmark* b) {
    // The first size is neither square nor a power of two; the other two are both.
    b->Args({1000, 750})->Args({2048, 2048})->Args({4096, 4096})->Unit(benchmark::kMillisecond);
}

void SetMegapixels(benchmark::State& state, double pixelsPerIteration) {
    // Call this after the timed loop, when the iteration count is final. kIsRate divides the total
    // by the elapsed time: 750000 pixels over 100 iterations is stored as 75, and half a second of
    // running then shows 150 MP/s.
    state.counters["MP/s"] = benchmark::Counter(
        pixelsPerIteration * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
