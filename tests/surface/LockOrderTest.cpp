// tests/surface/LockOrderTest.cpp
// The calls the load entry points make on their surfaces and volumes, seen through recording
// wrappers around the software device's objects: which lock flags and regions, in which order,
// and that every lock is matched by an unlock on the failure paths too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface/SurfaceLoad.h"
#include "tests/surface/DeviceSurfaces.h"

namespace {

using surface_test::AllFormatsDeviceTest;

// Runs surface and volume conversions through wrappers that turn every GetDesc, lock and unlock
// into a line of text, then compares the lines with an expected trace. Each wrapper writes its
// line first and then forwards to the real object, so results and refusals are still the device's
// own. Both wrappers of a conversion write into one log, and that sharing is what makes the order
// between source and destination visible. A null region reads "whole" in the trace, which sets it
// apart from a rectangle that happens to cover everything.
std::string RectText(const RECT* r) {
    if (!r) return "whole";
    return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) +
           "," + std::to_string(r->bottom);
}

// The order follows D3DBOX: both corners of the slice, then the depth range. {1, 1, 3, 3, 2, 4}
// prints "1,1,3,3,2,4", meaning columns 1 and 2, rows 1 and 2, slices 2 and 3.
std::string BoxText(const D3DBOX* b) {
    if (!b) return "whole";
    return std::to_string(b->Left) + "," + std::to_string(b->Top) + "," + std::to_string(b->Right) +
           "," + std::to_string(b->Bottom) + "," + std::to_string(b->Front) + "," +
           std::to_string(b->Back);
}

// Only the exact read-only value gets the word. Read-only combined with another flag prints as a
// number, so an extra flag breaks the comparison with the expected text.
std::string FlagsText(DWORD flags) {
    return flags == D3DLOCK_READONLY ? "readonly" : flags == 0 ? "0" : std::to_string(flags);
}

// Forwards to a real surface and writes each call, named after the side, into a shared log.
class RecordingSurface final : public IDirect3DSurface8 {
public:
    // Borrows both pointers without taking a reference: the surface and the log must outlive the
    // wrapper.
    RecordingSurface(IDirect3DSurface8* inner, const char* name, std::vector<std::string>* log)
        : inner(inner), name(name), log(log) {}
    // Counts go to the real surface, so no Release by the code under test can destroy the wrapper,
    // which lives on the test's stack.
    ULONG AddRef() override { return inner->AddRef(); }
    ULONG Release() override { return inner->Release(); }
    // Passed on without a log line, so a device query does not disturb the expected traces.
    HRESULT GetDevice(IDirect3DDevice8** device) override { return inner->GetDevice(device); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        log->push_back(name + " GetDesc");
        return inner->GetDesc(desc);
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        // Logged before the call, so a refused lock leaves a line too; the block format case
        // expects such a line with no unlock to match it.
        log->push_back(name + " LockRect " + RectText(rect) + " " + FlagsText(flags));
        return inner->LockRect(locked, rect, flags);
    }
    HRESULT UnlockRect() override {
        log->push_back(name + " UnlockRect");
        return inner->UnlockRect();
    }

private:
    IDirect3DSurface8* inner;
    std::string name;
    std::vector<std::string>* log;
};

// The volume counterpart, with the same borrowing and the same rule of logging before forwarding.
// A box covers several slices in one lock, so a volume still gives one lock line per side.
class RecordingVolume final : public IDirect3DVolume8 {
public:
    RecordingVolume(IDirect3DVolume8* inner, const char* name, std::vector<std::string>* log)
        : inner(inner), name(name), log(log) {}
    ULONG AddRef() override { return inner->AddRef(); }
    ULONG Release() override { return inner->Release(); }
    HRESULT GetDevice(IDirect3DDevice8** device) override { return inner->GetDevice(device); }
    HRESULT GetDesc(D3DVOLUME_DESC* desc) override {
        log->push_back(name + " GetDesc");
        return inner->GetDesc(desc);
    }
    HRESULT LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override {
        log->push_back(name + " LockBox " + BoxText(box) + " " + FlagsText(flags));
        return inner->LockBox(locked, box, flags);
    }
    HRESULT UnlockBox() override {
        log->push_back(name + " UnlockBox");
        return inner->UnlockBox();
    }

private:
    IDirect3DVolume8* inner;
    std::string name;
    std::vector<std::string>* log;
};

using Log = std::vector<std::string>;

class LockOrder : public AllFormatsDeviceTest {};

// The locks nest: the source is described and locked first, the destination inside it, and the
// unlocks come in reverse. Each failing case cuts this sequence at a different step and expects
// only the locks that succeeded to be undone.
TEST_F(LockOrder, SurfaceFromSurfaceLocksTheSourceReadOnlyAroundTheDestination) {
    Ref<IDirect3DSurface8> source, destination, bump, blocks;
    MakeSurface(6, 4, D3DFMT_A8R8G8B8, &source);
    MakeSurface(3, 2, D3DFMT_X8R8G8B8, &destination);
    MakeSurface(2, 2, D3DFMT_V8U8, &bump);
    MakeSurface(8, 8, D3DFMT_DXT1, &blocks);
    // part is 3x2, the size of the destination. beyond ends at column 7, past the 6 columns of the
    // source and the 3 of the destination, so it serves for both invalid cases. corner lies on the
    // 4x4 block grid of the 8x8 DXT1 surface.
    const RECT part = {2, 1, 5, 3}, beyond = {0, 0, 7, 4}, corner = {4, 4, 8, 8};
    const struct {
        const char* why;
        IDirect3DSurface8* to;
        const RECT* destinationRect;
        IDirect3DSurface8* from;
        const RECT* sourceRect;
        HRESULT expected;
        Log calls;
    } cases[] = {
        {"a rectangle of the source",
         destination.Get(),
         nullptr,
         source.Get(),
         &part,
         S_OK,
         {"source GetDesc", "source LockRect 2,1,5,3 readonly", "destination GetDesc",
          "destination LockRect 0,0,3,2 0", "destination UnlockRect", "source UnlockRect"}},
        {"a failed conversion still unlocks both",
         bump.Get(),
         nullptr,
         source.Get(),
         nullptr,
         E_FAIL,
         {"source GetDesc", "source LockRect 0,0,6,4 readonly", "destination GetDesc",
          "destination LockRect 0,0,2,2 0", "destination UnlockRect", "source UnlockRect"}},
        {"an invalid source rectangle locks nothing",
         destination.Get(),
         nullptr,
         source.Get(),
         &beyond,
         D3DERR_INVALIDCALL,
         {"source GetDesc"}},
        {"an invalid destination rectangle locks only the source",
         destination.Get(),
         &beyond,
         source.Get(),
         nullptr,
         D3DERR_INVALIDCALL,
         {"source GetDesc", "source LockRect 0,0,6,4 readonly", "destination GetDesc",
          "source UnlockRect"}},
        {"block formats are locked whole on both sides",
         blocks.Get(),
         &corner,
         blocks.Get(),
         nullptr,
         D3DERR_INVALIDCALL,  // the second lock of one surface is refused
         {"source GetDesc", "source LockRect whole readonly", "destination GetDesc",
          "destination LockRect whole 0", "source UnlockRect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Log log;
        // In the block case both wrappers stand before the same surface; only the names tell the
        // two sides apart in the log.
        RecordingSurface to(c.to, "destination", &log), from(c.from, "source", &log);
        EXPECT_EQ(c.expected, SurfaceFromSurface(&to, nullptr, c.destinationRect, &from, nullptr,
                                                 c.sourceRect, FILTER_POINT, 0));
        // The whole list is compared, so an additional lock or a missing unlock fails just as a
        // wrong region does.
        EXPECT_EQ(c.calls, log);
    }
}

// Each format is tried first as destination and then as source, against a plain surface that takes
// the other side.
TEST_F(LockOrder, BlockAndPairFormatsAreLockedWholeOnEitherSide) {
    const struct {
        D3DFORMAT format;
        bool whole;
    } formats[] = {
        {D3DFMT_DXT1, true}, {D3DFMT_DXT2, true},      {D3DFMT_DXT3, true}, {D3DFMT_DXT4, true},
        {D3DFMT_DXT5, true}, {D3DFMT_YUY2, true},      {D3DFMT_UYVY, true}, {D3DFMT_R5G6B5, false},
        {D3DFMT_P8, false},  {D3DFMT_A8R8G8B8, false},
    };
    // Starts on a block boundary and on an even column, so the whole lock expected below follows
    // from the format and not from a misaligned rectangle. Its 4x4 size equals the plain surface,
    // so FILTER_NONE has nothing to resize.
    const RECT corner = {4, 4, 8, 8};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        Ref<IDirect3DSurface8> special, plain;
        MakeSurface(8, 8, f.format, &special);
        MakeSurface(4, 4, D3DFMT_A8R8G8B8, &plain);
        const std::string region = f.whole ? "whole" : "4,4,8,8";
        Log log;
        RecordingSurface to(special.Get(), "destination", &log), from(plain.Get(), "source", &log);
        EXPECT_EQ(S_OK, SurfaceFromSurface(&to, nullptr, &corner, &from, nullptr, nullptr,
                                           FILTER_NONE, 0));
        // Index 3 is the destination lock, after the source's GetDesc and LockRect and the
        // destination's GetDesc. at() throws when the log is shorter, which fails the test instead
        // of reading past the end.
        EXPECT_EQ("destination LockRect " + region + " 0", log.at(3));
        // The second conversion shares this log, and its index 1 counts from an empty one.
        log.clear();
        RecordingSurface back(plain.Get(), "destination", &log), out(special.Get(), "source", &log);
        EXPECT_EQ(S_OK, SurfaceFromSurface(&back, nullptr, nullptr, &out, nullptr, &corner,
                                           FILTER_NONE, 0));
        EXPECT_EQ("source LockRect " + region + " readonly", log.at(1));
    }
}

TEST_F(LockOrder, VolumeFromVolumeLocksTheSourceReadOnlyAroundTheDestination) {
    Ref<IDirect3DVolume8> source, destination, blocks;
    MakeVolume(4, 4, 4, D3DFMT_A8R8G8B8, &source);
    MakeVolume(2, 2, 2, D3DFMT_A8R8G8B8, &destination);
    MakeVolume(8, 8, 2, D3DFMT_DXT1, &blocks);
    // part is 2x2x2 like the destination. blockBox takes one block of slice 1 only, yet the trace
    // must show the block volume locked whole, in depth as well.
    const D3DBOX part = {1, 1, 3, 3, 2, 4}, blockBox = {4, 4, 8, 8, 1, 2};
    const struct {
        const char* why;
        IDirect3DVolume8* to;
        const D3DBOX* destinationBox;
        IDirect3DVolume8* from;
        const D3DBOX* sourceBox;
        Log calls;
    } cases[] = {
        {"a box of the source",
         destination.Get(),
         nullptr,
         source.Get(),
         &part,
         {"source GetDesc", "source LockBox 1,1,3,3,2,4 readonly", "destination GetDesc",
          "destination LockBox 0,0,2,2,0,2 0", "destination UnlockBox", "source UnlockBox"}},
        {"a block volume is locked whole",
         destination.Get(),
         nullptr,
         blocks.Get(),
         &blockBox,
         {"source GetDesc", "source LockBox whole readonly", "destination GetDesc",
          "destination LockBox 0,0,2,2,0,2 0", "destination UnlockBox", "source UnlockBox"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Log log;
        RecordingVolume to(c.to, "destination", &log), from(c.from, "source", &log);
        // The second case goes from a 4x4x1 box to a 2x2x2 volume; under FILTER_NONE the differing
        // sizes are still expected to succeed.
        EXPECT_EQ(S_OK, VolumeFromVolume(&to, nullptr, c.destinationBox, &from, nullptr,
                                         c.sourceBox, FILTER_NONE, 0));
        EXPECT_EQ(c.calls, log);
    }
}

}  // namespace
