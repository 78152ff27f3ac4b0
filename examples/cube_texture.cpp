// examples/cube_texture.cpp
// A cube texture from a DDS cube map on a headless software device; prints the first pixel of
// each face's level 0.
#include <tessary/Tessary.h>

#include <cstdio>

// Loads a cube map, named by the first argument or in.dds, and prints its top level description
// and one pixel per face. The load runs only if the device was made, so a single test of hr
// reports either failure.
int main(int argc, char** argv) {
    Ref<IDirect3DDevice8> device;
    Ref<IDirect3DCubeTexture8> cube;
    HRESULT hr = soft::CreateHeadlessDevice(64, 64, device.Out());
    if (SUCCEEDED(hr))
        hr = CubeTextureFromFileA(device.Get(), argc > 1 ? argv[1] : "in.dds", cube.Out());
    if (FAILED(hr)) {
        std::printf("failed: %s\n", DescribeResult(hr).text);
        return 1;
    }
    D3DSURFACE_DESC desc;
    cube->GetLevelDesc(0, &desc);
    std::printf("edge %u, format %u, %u levels\n", desc.Width, desc.Format, cube->GetLevelCount());
    const char* const names[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
    for (D3DCUBEMAP_FACES face = D3DCUBEMAP_FACE_POSITIVE_X; face <= D3DCUBEMAP_FACE_NEGATIVE_Z;
         ++face) {
        Ref<IDirect3DSurface8> surface;
        D3DLOCKED_RECT locked;
        if (FAILED(cube->GetCubeMapSurface(face, 0, surface.Out()))) return 1;
        if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return 1;
        // Face values run from 0 for +X to 5 for -Z, so the face itself indexes names.
        std::printf("%s %08X\n", names[face], static_cast<const uint32_t*>(locked.pBits)[0]);
        surface->UnlockRect();
    }
}
