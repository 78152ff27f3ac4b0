// examples/custom_profile.cpp
// A software device of a profile of one's own: the default one, also taking DXT1 textures and
// any size, not only powers of two. Prints what two requests for the same image give on it.
#include <tessary/Tessary.h>

#include <cstdio>

int main(int argc, char** argv) {
    soft::Profile profile = soft::DefaultProfile();
    profile.Accept(soft::KIND_TEXTURE, 0, D3DFMT_DXT1);  // DXT1 textures, usage 0
    profile.caps.TextureCaps &= ~D3DPTEXTURECAPS_POW2;   // any size
    Ref<IDirect3DDevice8> device;
    if (FAILED(soft::CreateHeadlessDevice(profile, 64, 64, device.Out()))) return 1;

    const D3DFORMAT formats[] = {D3DFMT_X8R8G8B8, D3DFMT_DXT1};
    for (D3DFORMAT format : formats) {
        Ref<IDirect3DTexture8> texture;
        const HRESULT hr = TextureFromFileExA(
            device.Get(), argc > 1 ? argv[1] : "in.png", USE_DEFAULT, USE_DEFAULT, USE_DEFAULT, 0,
            format, D3DPOOL_MANAGED, USE_DEFAULT, USE_DEFAULT, 0, nullptr, nullptr, texture.Out());
        if (FAILED(hr)) {
            std::printf("failed: %s\n", DescribeResult(hr).text);
            return 1;
        }
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        std::printf("format %08X: %u x %u, %u levels\n", desc.Format, desc.Width, desc.Height,
                    texture->GetLevelCount());
    }
}
