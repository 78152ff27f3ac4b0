// app/Graphics.cpp
// Set-up and tear-down: the random seed, the Direct3D object and device, the three transforms,
// the pieces, the render and texture-stage states for the whole run, and the picture.
#include <bit>
#include <cstdlib>
#include <new>

#include "app/Demo.h"
#include "app/RuntimeChoice.h"
#include "math/Matrix.h"
#include "texture/TextureFromFile.h"

namespace {

constexpr int GRID_SIZE = 16;
constexpr const char* PICTURE_PATH = "Images\\Ship.bmp";  // relative to the working directory
// pi/6, 30 degrees, by its bit pattern.
const float FIELD_OF_VIEW = std::bit_cast<float>(0x3F060A92u);

}  // namespace

bool InitGraphics() {
    srand(GetTickCount());

    g_direct3d = CreateDemoRuntime(D3D_SDK_VERSION);
    if (!g_direct3d) return false;

    D3DDISPLAYMODE mode;
    if (g_fullscreen) {
        mode.Width = 640;
        mode.Height = 480;
        mode.RefreshRate = 0;
        mode.Format = D3DFMT_R5G6B5;
    } else if (FAILED(g_direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        return false;
    }

    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = mode.Width;
    parameters.BackBufferHeight = mode.Height;
    parameters.BackBufferFormat = mode.Format;
    parameters.BackBufferCount = 0;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = nullptr;  // the focus window serves
    parameters.Windowed = g_fullscreen ? FALSE : TRUE;
    parameters.EnableAutoDepthStencil = FALSE;
    parameters.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.FullScreen_PresentationInterval = 0;

    if (FAILED(g_direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                        &g_device))) {
        return false;
    }

    D3DMATRIX projection, world, view;
    PerspectiveFovMatrix(&projection, FIELD_OF_VIEW, 1.0f, 1.0f, 100.0f);
    g_device->SetTransform(D3DTS_PROJECTION, &projection);
    IdentityMatrix(&world);
    g_device->SetTransform(D3DTS_WORLD, &world);
    TranslationMatrix(&view, 0.0f, 0.0f, 10.0f);
    g_device->SetTransform(D3DTS_VIEW, &view);

    g_gridSize = GRID_SIZE;
    g_pieceCount = g_gridSize * g_gridSize;
    // Everything from here on needs the pieces: without memory for them start-up fails like a
    // missing device, and the shell cleans up and ends.
    g_pieces = new (std::nothrow) Piece[g_pieceCount];
    if (!g_pieces) return false;
    ResetPieces();

    g_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    // Without the picture the pieces are drawn untextured; that is not a failure, but the person
    // who started the program is told.
    const HRESULT loaded = TextureFromFileA(g_device, PICTURE_PATH, &g_texture);
    if (FAILED(loaded)) ReportNoPicture(PICTURE_PATH, loaded);
    return true;
}

void Cleanup() {
    delete[] g_pieces;
    g_pieces = nullptr;
    if (g_texture) {
        g_texture->Release();
        g_texture = nullptr;
    }
    if (g_device) {
        g_device->Release();
        g_device = nullptr;
    }
    if (g_direct3d) {
        g_direct3d->Release();
        g_direct3d = nullptr;
    }
}
