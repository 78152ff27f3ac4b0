// tests/package/window/PresentToWindow.cpp
// A window, a software device on it and one Present: "presented" when the frame reached the
// window. Without the window part's display linked, Present would report the device lost.
#include <tessary/Tessary.h>
#include <tessary/platform/Windows.h>

#include <cstdio>
#include <cstring>

namespace {

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main() {
    // Zero-filling leaves the unset members null, and cbSize has to hold the structure's size or
    // RegisterClassExA rejects the class.
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "Consumer";
    if (!RegisterClassExA(&windowClass)) return 1;
    // A popup has no frame, so the 64 x 48 window has a client area of the same size as the back
    // buffer set up below.
    const HWND window = CreateWindowExA(0, "Consumer", "Consumer", WS_POPUP | WS_VISIBLE, 0, 0, 64,
                                        48, nullptr, nullptr, nullptr, nullptr);
    if (!window) return std::printf("no window\n"), 1;

    soft::Profile profile = soft::DefaultProfile();
    profile.useDesktopMode = false;
    Ref<IDirect3D8> runtime(soft::CreateRuntime(profile));
    D3DPRESENT_PARAMETERS parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 48;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    Ref<IDirect3DDevice8> device;
    HRESULT hr =
        runtime->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, device.Out());
    // Present runs only on a device that was created, so hr holds the first failure and the line
    // printed below names it.
    if (SUCCEEDED(hr)) hr = device->Present(nullptr, nullptr, nullptr, nullptr);
    std::printf("%s\n", SUCCEEDED(hr) ? "presented" : DescribeResult(hr).text);
    // The device goes before the window it presents to; left to its destructor, the reference
    // would last until main returns, after DestroyWindow.
    device.Reset();
    DestroyWindow(window);
    return SUCCEEDED(hr) ? 0 : 1;
}
