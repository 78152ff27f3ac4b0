// surface/LinearResample.cpp
// The linear filters: bilinear for surfaces, trilinear for volumes, sampling at each destination
// pixel's top-left corner between the two nearest source samples of each axis. Source rows are
// kept in slots, not decoded again, while the next destination row uses them.
#include <new>
#include <utility>

#include "pixel/FilterWord.h"
#include "surface/LinearRows.h"
#include "surface/LinearRowsFast.h"
#include "surface/ResampleTables.h"
#include "surface/StrategySupport.h"
#include "surface/SurfaceBlitter.h"

namespace {

constexpr int64_t NO_ROW = -1;

// A decoded source row and the row it holds.
struct RowSlot {
    std::unique_ptr<ColorF[]> pixels;
    int64_t row = NO_ROW;
};

bool AllocateSlots(RowSlot* slots, uint32_t count, uint32_t width) {
    for (uint32_t i = 0; i < count; ++i) {
        // Zeroed, so a codec that cannot decode (its own buffers missing) leaves no garbage.
        slots[i].pixels.reset(new (std::nothrow) ColorF[width ? width : 1]());
        if (!slots[i].pixels) return false;
    }
    return true;
}

}  // namespace

// The surface filter runs the row loop of LinearRows.h over the passes chosen here, once: the
// vector passes where fast forms are allowed and they apply, else the plain ones.
HRESULT SurfaceBlitter::ResampleLinear2D() {
    if (FilterType(filter) != FILTER_LINEAR) return E_FAIL;
    if (source->codecClass != CODEC_CLASS_COLOR || destination->codecClass != CODEC_CLASS_COLOR)
        return E_FAIL;
    if (source->depth != 1 || destination->depth != 1) return E_FAIL;
    if (IsEmpty(*destination)) return S_OK;  // nothing to write
    if (IsEmpty(*source)) return E_FAIL;     // nothing to sample from

    const auto u =
        BuildLinearTaps(source->width, destination->width, Wraps(filter, FILTER_CLAMP_U));
    const auto v =
        BuildLinearTaps(source->height, destination->height, Wraps(filter, FILTER_CLAMP_V));
    LinearRowContext rows;
    if (!u || !v || !PrepareLinearRows(*source, *destination, u.get(), &rows)) return E_OUTOFMEMORY;
    if (AllowsFastForms()) ChooseLinearRowsFast(&rows);
    FilterLinearRows(rows, v.get());
    return S_OK;
}

HRESULT SurfaceBlitter::ResampleLinear3D() {
    if (FilterType(filter) != FILTER_LINEAR) return E_FAIL;
    if (source->codecClass != CODEC_CLASS_COLOR || destination->codecClass != CODEC_CLASS_COLOR)
        return E_FAIL;
    if (IsEmpty(*destination)) return S_OK;
    if (IsEmpty(*source)) return E_FAIL;

    const auto u =
        BuildLinearTaps(source->width, destination->width, Wraps(filter, FILTER_CLAMP_U));
    const auto v =
        BuildLinearTaps(source->height, destination->height, Wraps(filter, FILTER_CLAMP_V));
    const auto w =
        BuildLinearTaps(source->depth, destination->depth, Wraps(filter, FILTER_CLAMP_W));
    std::unique_ptr<ColorF[]> out(new (std::nothrow) ColorF[destination->width]);
    RowSlot slots[4];
    if (!u || !v || !w || !out || !AllocateSlots(slots, 4, source->width)) return E_OUTOFMEMORY;
    // A and C hold one row of slices s0 and s1, B and D the next row; each pair tracks its row.
    RowSlot* a = &slots[0];
    RowSlot* b = &slots[1];
    RowSlot* c = &slots[2];
    RowSlot* d = &slots[3];

    for (uint32_t k = 0; k < destination->depth; ++k) {
        const LinearTap& tapZ = w[k];
        a->row = b->row = NO_ROW;
        for (uint32_t j = 0; j < destination->height; ++j) {
            const LinearTap& tapY = v[j];
            if (a->row != tapY.index0) {
                if (b->row == tapY.index0) {
                    std::swap(a, b);
                    std::swap(c, d);
                    b->row = NO_ROW;
                } else {
                    source->DecodeRow(uint32_t(tapY.index0), uint32_t(tapZ.index0),
                                      a->pixels.get());
                    source->DecodeRow(uint32_t(tapY.index0), uint32_t(tapZ.index1),
                                      c->pixels.get());
                    a->row = tapY.index0;
                }
            }
            if (b->row != tapY.index1) {
                source->DecodeRow(uint32_t(tapY.index1), uint32_t(tapZ.index0), b->pixels.get());
                source->DecodeRow(uint32_t(tapY.index1), uint32_t(tapZ.index1), d->pixels.get());
                b->row = tapY.index1;
            }
            for (uint32_t i = 0; i < destination->width; ++i) {
                const ColorF front = Mix(tapY.weight0, Blend(u[i], a->pixels.get()), tapY.weight1,
                                         Blend(u[i], b->pixels.get()));
                const ColorF back = Mix(tapY.weight0, Blend(u[i], c->pixels.get()), tapY.weight1,
                                        Blend(u[i], d->pixels.get()));
                out[i] = Mix(tapZ.weight0, front, tapZ.weight1, back);
            }
            destination->EncodeRow(j, k, out.get());
        }
    }
    return S_OK;
}
