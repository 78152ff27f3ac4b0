// tests/app/StartUpTest.cpp
// InitGraphics and Cleanup against a recording runtime: the random seed, the version asked for,
// the display mode per answer, the present parameters and device arguments, the transforms and
// states in their order, the failure exits and the order of the releases.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Demo.h"
#include "app/RuntimeChoice.h"
#include "math/Matrix.h"
#include "tests/app/RecordingDevice.h"

namespace {

// A runtime that hands out one recording device and logs its own calls into the device's list,
// so the runtime's and the device's calls are seen in one order.
class RecordingRuntime : public IDirect3D8 {
public:
    // The device is borrowed and must outlive this object, because every call here writes to its
    // list.
    explicit RecordingRuntime(RecordingDevice* d) : device(d) {}
    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        // Named differently from the device's plain "Release", so that the order of the two can be
        // read from the shared list.
        device->calls.push_back({"Release runtime", {}, {}});
        return --references;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        device->calls.push_back({"GetAdapterDisplayMode", {adapter}, {}});
        // A refused call is still in the list, but leaves the caller's structure unwritten.
        if (FAILED(modeAnswer)) return modeAnswer;
        *mode = D3DDISPLAYMODE{1024, 768, 75, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                              D3DFORMAT) override {
        device->calls.push_back({"CheckDeviceFormat", {}, {}});
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** out) override {
        // The parameter block is not part of the entry; its contents are kept in `given`.
        device->calls.push_back(
            {"CreateDevice", {adapter, uintptr_t(type), uintptr_t(window), flags}, {}});
        // Copied by value, since the caller's structure may be gone when the test looks at it, and
        // before the failure check, so a refused request can be examined too.
        given = *parameters;
        if (FAILED(createAnswer)) return createAnswer;
        // The caller receives a reference of its own: the count goes from 1 to 2, and the release
        // in Cleanup must bring it back to 1.
        device->AddRef();
        *out = device;
        return D3D_OK;
    }

    RecordingDevice* device;
    ULONG references = 1;
    HRESULT modeAnswer = D3D_OK;
    HRESULT createAnswer = D3D_OK;
    D3DPRESENT_PARAMETERS given = {};
};

// A texture that only logs its release into the device's list.
class LoggedTexture : public IDirect3DTexture8 {
public:
    // Counting down to zero does not delete the object, so a test can keep it on the stack. Most
    // other methods simply refuse, because only the release is of interest.
    explicit LoggedTexture(RecordingDevice* d) : device(d) {}
    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        device->calls.push_back({"Release texture", {}, {}});
        return --references;
    }
    HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
    HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }

    RecordingDevice* device;
    ULONG references = 1;
};

// What the demonstration's start-up is handed while a test runs, and the version it asked for.
IDirect3D8* s_runtime = nullptr;
UINT s_versionAsked = 0;

// The factory is a plain function and can carry no state, so the test passes the runtime through
// these statics. No reference is added: the runtime's initial count of 1 is the one the program
// takes over, and Cleanup brings it to 0. A null runtime stands for a start-up without Direct3D.
IDirect3D8* RecordedRuntime(UINT version) {
    s_versionAsked = version;
    return s_runtime;
}

// Not a real window, only a recognisable value. The recording runtime stores it and never uses it
// as a window.
HWND const FOCUS_WINDOW = reinterpret_cast<HWND>(uintptr_t(0x5150));

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No picture in this folder: the texture load fails before it asks the device anything.
        ASSERT_NE(nullptr, getcwd(previousFolder, sizeof previousFolder));
        // A writable array is needed because mkdtemp puts the generated name in place of the six X
        // characters.
        char pattern[] = "/tmp/tessary-startup-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
        ASSERT_EQ(0, chdir(folder.c_str()));
        g_window = FOCUS_WINDOW;
        g_fullscreen = false;
        g_pieceCount = 0;
        g_gridSize = 0;
        // Starts as true so that finding it false after start-up proves that the start-up reset
        // it.
        g_exploding = true;
        s_runtime = &runtime;
        s_versionAsked = 0;
        SetDemoRuntimeFactory(RecordedRuntime);
    }
    void TearDown() override {
        // Runs while the device and the runtime still exist, and also after tests that have
        // already cleaned up, so Cleanup must accept being called twice.
        Cleanup();
        SetDemoRuntimeFactory(nullptr);
        g_window = nullptr;
        // The process leaves the temporary folder before it is removed. rmdir takes only an empty
        // folder, so a test has to delete the files it made.
        EXPECT_EQ(0, chdir(previousFolder));
        rmdir(folder.c_str());
    }

    // The calls from index `from` on, by name.
    std::string Names(size_t from = 0) const {
        std::string names;
        for (size_t i = from; i < device.calls.size(); ++i) names += device.calls[i].name + ";";
        return names;
    }

    char previousFolder[PATH_MAX] = {};
    std::string folder;
    RecordingDevice device;
    // Declared after the device because it is given the device's address; members are also
    // destroyed in reverse, so the runtime goes first.
    RecordingRuntime runtime{&device};
};

// Elements are compared by their bits: 0 and -0 are equal as floats but not here, and a NaN would
// match only itself. The size is asserted first because the loop reads sixteen elements.
void ExpectMatrix(const D3DMATRIX& want, const RecordedCall& call) {
    ASSERT_EQ(16u, call.floats.size());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>((&want.m[0][0])[i]),
                  std::bit_cast<uint32_t>(call.floats[i]))
            << "element " << i;
    }
}

// Only size, format and the windowed flag depend on the answer to the question, so those are
// arguments. The other fields have to be the same in both modes.
void ExpectParameters(const D3DPRESENT_PARAMETERS& p, UINT width, UINT height, D3DFORMAT format,
                      BOOL windowed) {
    EXPECT_EQ(width, p.BackBufferWidth);
    EXPECT_EQ(height, p.BackBufferHeight);
    EXPECT_EQ(format, p.BackBufferFormat);
    EXPECT_EQ(0u, p.BackBufferCount);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, p.MultiSampleType);
    EXPECT_EQ(D3DSWAPEFFECT_DISCARD, p.SwapEffect);
    EXPECT_EQ(nullptr, p.hDeviceWindow);
    EXPECT_EQ(windowed, p.Windowed);
    EXPECT_EQ(FALSE, p.EnableAutoDepthStencil);
    EXPECT_EQ(0u, p.AutoDepthStencilFormat);
    EXPECT_EQ(0u, p.Flags);
    EXPECT_EQ(0u, p.FullScreen_RefreshRateInHz);
    EXPECT_EQ(0u, p.FullScreen_PresentationInterval);
}

}  // namespace

TEST_F(StartUpTest, WindowedSetUpInItsOrder) {
    // The readings before and after start-up enclose the moment of seeding, whose exact tick
    // cannot be known.
    const DWORD ticksBefore = GetTickCount();
    ASSERT_TRUE(InitGraphics());
    const DWORD ticksAfter = GetTickCount();
    // The generator was seeded with the tick count of the moment.
    const int drawn = rand();
    bool seedFound = false;
    // Compares for inequality and not with "less than", so the loop survives the tick count
    // wrapping to zero. From 0xFFFFFFFE to 1 it tries 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1, and stops
    // at 2.
    for (DWORD tick = ticksBefore; !seedFound && tick != ticksAfter + 1; ++tick) {
        srand(tick);
        seedFound = rand() == drawn;
    }
    EXPECT_TRUE(seedFound) << "srand(GetTickCount())";
    EXPECT_EQ(120u, s_versionAsked);

    EXPECT_EQ(
        "GetAdapterDisplayMode;CreateDevice;SetTransform;SetTransform;SetTransform;"
        "SetRenderState;SetRenderState;SetTextureStageState;SetTextureStageState;"
        "SetTextureStageState;SetTextureStageState;",
        Names());
    // Two calls on the runtime, three transforms, two render states and four texture stage states.
    // The indices below rely on this count.
    ASSERT_EQ(11u, device.calls.size());
    const auto& c = device.calls;
    EXPECT_EQ(std::vector<uintptr_t>{0}, c[0].args);
    EXPECT_EQ((std::vector<uintptr_t>{0, 1, uintptr_t(FOCUS_WINDOW), 0x20}), c[1].args);
    // The whole desktop's size and format, not the window's.
    ExpectParameters(runtime.given, 1024, 768, D3DFMT_X8R8G8B8, TRUE);

    D3DMATRIX projection, identity, view;
    // The expected matrices come from the program's own functions, so this checks which arguments
    // are used and in which order, not the matrix arithmetic. The angle is given by its bits to
    // name one exact float.
    PerspectiveFovMatrix(&projection, std::bit_cast<float>(0x3F060A92u), 1.0f, 1.0f, 100.0f);
    IdentityMatrix(&identity);
    TranslationMatrix(&view, 0.0f, 0.0f, 10.0f);
    EXPECT_EQ(D3DTS_PROJECTION, c[2].args[0]);
    ExpectMatrix(projection, c[2]);
    EXPECT_EQ(D3DTS_WORLD, c[3].args[0]);
    ExpectMatrix(identity, c[3]);
    EXPECT_EQ(D3DTS_VIEW, c[4].args[0]);
    ExpectMatrix(view, c[4]);

    EXPECT_EQ((std::vector<uintptr_t>{D3DRS_CULLMODE, D3DCULL_NONE}), c[5].args);
    EXPECT_EQ((std::vector<uintptr_t>{D3DRS_LIGHTING, FALSE}), c[6].args);
    EXPECT_EQ((std::vector<uintptr_t>{0, D3DTSS_COLOROP, D3DTOP_MODULATE}), c[7].args);
    EXPECT_EQ((std::vector<uintptr_t>{0, D3DTSS_COLORARG1, D3DTA_TEXTURE}), c[8].args);
    EXPECT_EQ((std::vector<uintptr_t>{0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}), c[9].args);
    EXPECT_EQ((std::vector<uintptr_t>{0, D3DTSS_ALPHAOP, D3DTOP_DISABLE}), c[10].args);

    // The pieces exist, laid out intact.
    EXPECT_EQ(16, g_gridSize);
    EXPECT_EQ(256, g_pieceCount);
    ASSERT_NE(nullptr, g_pieces);
    EXPECT_FALSE(g_exploding);
    // The square is one unit wide and split into 16 cells of 0.0625. The first centre lies half a
    // cell in, at 0.03125, and the last at 15.5 / 16 = 0.96875.
    EXPECT_EQ(0.03125f, g_pieces[0].posX);
    EXPECT_EQ(0.96875f, g_pieces[255].posY);
    EXPECT_EQ(nullptr, g_texture) << "no picture: the pieces are drawn untextured";

    // The texture, then the device, then the Direct3D object.
    LoggedTexture texture(&device);
    // Put in by hand, because without a picture the start-up leaves no texture whose release could
    // be seen. Cleanup must clear the pointer, since this object ends with the test body and
    // TearDown cleans up once more.
    g_texture = &texture;
    Cleanup();
    EXPECT_EQ("Release texture;Release;Release runtime;", Names(11));
    EXPECT_EQ(nullptr, g_texture);
    EXPECT_EQ(0u, texture.references);
    EXPECT_EQ(nullptr, g_pieces);
    EXPECT_EQ(nullptr, g_device);
    EXPECT_EQ(nullptr, g_direct3d);
    // The device keeps the fixture's own reference, whereas the runtime's only reference had been
    // handed to the program and is now gone.
    EXPECT_EQ(1u, device.references);
    EXPECT_EQ(0u, runtime.references);
}

TEST_F(StartUpTest, FullScreenTakesTheFixedModeWithoutAskingTheAdapter) {
    g_fullscreen = true;
    ASSERT_TRUE(InitGraphics());
    // The first entry being CreateDevice proves that the adapter's display mode was not queried
    // before it. The recorded runtime reports 1024 by 768, so the 640 by 480 below cannot have
    // come from there.
    ASSERT_LE(2u, device.calls.size());
    EXPECT_EQ("CreateDevice", device.calls[0].name);
    EXPECT_EQ((std::vector<uintptr_t>{0, 1, uintptr_t(FOCUS_WINDOW), 0x20}), device.calls[0].args);
    ExpectParameters(runtime.given, 640, 480, D3DFMT_R5G6B5, FALSE);
}

TEST_F(StartUpTest, FailuresStopAtTheirStepAndCleanupReleasesWhatExists) {
    // No Direct3D object: nothing to release.
    s_runtime = nullptr;
    // The three failures follow the order of the start-up, each one step further than the last.
    // Cleanup runs after each, with fewer or more of the pointers set.
    EXPECT_FALSE(InitGraphics());
    EXPECT_EQ(nullptr, g_direct3d);
    Cleanup();
    EXPECT_EQ("", Names());

    // No display mode: the device is never asked for.
    s_runtime = &runtime;
    runtime.modeAnswer = D3DERR_NOTAVAILABLE;
    EXPECT_FALSE(InitGraphics());
    EXPECT_EQ(nullptr, g_pieces);
    Cleanup();
    EXPECT_EQ("GetAdapterDisplayMode;Release runtime;", Names());

    // No device: only the Direct3D object is released, and nothing was set up.
    device.calls.clear();
    runtime.references = 1;
    runtime.modeAnswer = D3D_OK;
    runtime.createAnswer = D3DERR_NOTAVAILABLE;
    EXPECT_FALSE(InitGraphics());
    EXPECT_EQ(nullptr, g_device);
    EXPECT_EQ(nullptr, g_pieces);
    Cleanup();
    EXPECT_EQ("GetAdapterDisplayMode;CreateDevice;Release runtime;", Names());
    EXPECT_EQ(0u, runtime.references);
}

TEST_F(StartUpTest, APictureThatCannotBeLoadedIsNamedInOneLine) {
    // The message is expected to show the picture's name with a backslash, but the path that was
    // tried with forward slashes.
    const std::string tried = folder + "/Images/Ship.bmp";
    const std::string where = "working directory " + folder;
    const struct {
        const char* why;
        const char* content;  // of Images/Ship.bmp; null: no Images folder
        // The line is checked by its two ends because the error number between them is not fixed
        // here. With no folder there is no such number, so the start holds the complete line and
        // the end is empty.
        std::string start, end;
    } cases[] = {
        {"no Images folder", nullptr,
         "tessary_demo: cannot open the picture Images\\Ship.bmp: tried " + tried + " (" + where +
             "); the pieces are drawn untextured\n",
         ""},
        {"not a picture", "not a picture",
         "tessary_demo: the picture Images\\Ship.bmp (" + tried + ", " + where +
             ") could not be loaded (error 0x",
         "); the pieces are drawn untextured\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.content) {
            // Relative paths land in the temporary folder that SetUp made the working directory.
            ASSERT_EQ(0, mkdir("Images", 0700));
            FILE* file = std::fopen("Images/Ship.bmp", "wb");
            ASSERT_NE(nullptr, file);
            std::fputs(c.content, file);
            // Closing flushes the text to disk before the start-up tries to read it.
            std::fclose(file);
        }
        // Each case ends with a Cleanup that takes the runtime's reference, so the count starts
        // again at 1.
        runtime.references = 1;
        testing::internal::CaptureStderr();
        const bool started = InitGraphics();
        // The capture ends before Cleanup and before the checks, so only what the start-up itself
        // wrote is examined.
        const std::string said = testing::internal::GetCapturedStderr();
        Cleanup();
        // The files go before the checks, because a failing assertion leaves the test at once and
        // TearDown can remove only an empty folder.
        if (c.content) {
            std::remove("Images/Ship.bmp");
            rmdir("Images");
        }
        EXPECT_TRUE(started) << "a picture that does not load is no failure";
        EXPECT_EQ(nullptr, g_texture);
        EXPECT_EQ(c.start, said.substr(0, c.start.size()));
        // Without this, a message shorter than the expected end would make the subtraction below
        // wrap round to a huge offset.
        ASSERT_GE(said.size(), c.end.size());
        EXPECT_EQ(c.end, said.substr(said.size() - c.end.size()));
        // The first line break must also be the last character, so a second line would fail.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}
