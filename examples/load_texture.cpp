// examples/load_texture.cpp
// A PNG file into a texture on a headless software device, then level 0 read back.
#include <tessary/Tessary.h>

#include <cstdio>

int main(int argc, char** argv) {
    Ref<IDirect3DDevice8> device;
    Ref<IDirect3DTexture8> texture;
    HRESULT hr = soft::CreateHeadlessDevice(64, 64, device.Out());
    if (SUCCEEDED(hr))
        hr = TextureFromFileA(device.Get(), argc > 1 ? argv[1] : "in.png", texture.Out());
    if (FAILED(hr)) {
        std::printf("failed: %s\n", DescribeResult(hr).text);
        return 1;
    }
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT level;  // rows of level 0, Pitch bytes apart
    texture->GetLevelDesc(0, &desc);
    texture->LockRect(0, &level, nullptr, D3DLOCK_READONLY);
    const uint8_t* lastRow =
        static_cast<const uint8_t*>(level.pBits) + (desc.Height - 1) * level.Pitch;
    std::printf("%u x %u, format %u, %u levels, first pixel %08X, last pixel %08X\n", desc.Width,
                desc.Height, desc.Format, texture->GetLevelCount(),
                static_cast<const uint32_t*>(level.pBits)[0],
                reinterpret_cast<const uint32_t*>(lastRow)[desc.Width - 1]);
    texture->UnlockRect(0);
}
