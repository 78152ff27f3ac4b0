// tests/app/RecordingDevice.h
// A device that draws nothing and records the calls the demonstration makes, with their
// arguments, for checking the order and values of a frame.
#pragma once

#include <string>
#include <vector>

#include "gfx/D3D8.h"

// One entry per call, appended as the call happens, so an index in the list is a place in the
// sequence. Arguments are widened to one integer type so that a whole call can be compared with a
// single vector; floats are kept apart because an integer would drop their fractions.
struct RecordedCall {
    std::string name;
    // A pointer is kept as its address only and null as 0. What it points to is not copied, so
    // contents can be compared only while the caller's object still lives.
    std::vector<uintptr_t> args;  // integers, handles and pointers as given
    std::vector<float> floats;    // float arguments, and the 16 elements of a matrix
};

class RecordingDevice : public IDirect3DDevice8 {
public:
    // AddRef leaves no entry in the list, while Release does. The count is plain bookkeeping:
    // reaching zero deletes nothing, so a test can hold the device as an ordinary member.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        calls.push_back({"Release", {}, {}});
        return --references;
    }
    HRESULT GetDirect3D(IDirect3D8**) override { return Record("GetDirect3D", {}); }
    HRESULT GetDeviceCaps(D3DCAPS8*) override { return Record("GetDeviceCaps", {}); }
    HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return Record("GetDisplayMode", {}); }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                          IDirect3DTexture8**) override {
        return Record("CreateTexture", {});
    }
    HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                IDirect3DVolumeTexture8**) override {
        return Record("CreateVolumeTexture", {});
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                              IDirect3DCubeTexture8**) override {
        return Record("CreateCubeTexture", {});
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override {
        return Record("UpdateTexture", {});
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        // The sixteen elements are copied row by row at the time of the call, because the caller
        // may reuse the matrix for the next one. The matrix must not be null.
        std::vector<float> elements(&matrix->m[0][0], &matrix->m[0][0] + 16);
        return Record("SetTransform", {state, uintptr_t(matrix)}, elements);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        return Record("SetRenderState", {state, value});
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        return Record("SetTextureStageState", {stage, type, value});
    }
    HRESULT SetVertexShader(DWORD handle) override { return Record("SetVertexShader", {handle}); }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
        return Record("SetTexture", {stage, uintptr_t(texture)});
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override {
        // The depth goes to the floats, so the stencil follows the colour directly and is args[4].
        return Record("Clear", {count, uintptr_t(rects), flags, color, stencil}, {z});
    }
    HRESULT BeginScene() override { return Record("BeginScene", {}); }
    HRESULT EndScene() override { return Record("EndScene", {}); }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data,
                            UINT stride) override {
        return Record("DrawPrimitiveUP", {type, count, uintptr_t(data), stride});
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override {
        return Record("Present",
                      {uintptr_t(source), uintptr_t(dest), uintptr_t(window), uintptr_t(dirty)});
    }

    std::vector<RecordedCall> calls;
    ULONG references = 1;
    // Every call answers this; drawing results are never looked at, so failures change nothing.
    HRESULT answer = D3D_OK;

private:
    // The entry is stored before the answer is returned, so a failing call is recorded like a
    // successful one. Out-parameters stay unwritten whatever the answer.
    HRESULT Record(const char* name, std::vector<uintptr_t> args, std::vector<float> floats = {}) {
        calls.push_back({name, std::move(args), std::move(floats)});
        return answer;
    }
};
