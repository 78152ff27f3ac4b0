// surface/LinearRows.cpp
// The row loop of the bilinear surface filter and its plain passes: the reference the vector
// passes match.
#include "surface/LinearRows.h"

#include <new>
#include <utility>

namespace {

void AcrossPlain(const LinearRowContext& rows, uint32_t r, int64_t, float* h) {
    rows.source->DecodeRow(r, 0, rows.decoded.get());
    ColorF* filtered = reinterpret_cast<ColorF*>(h);
    for (uint32_t i = 0; i < rows.width; ++i) filtered[i] = Blend(rows.u[i], rows.decoded.get());
}

void DownPlain(LinearRowContext& rows, uint32_t j, const float* h0, const float* h1, float wy0,
               float wy1) {
    const ColorF* upper = reinterpret_cast<const ColorF*>(h0);
    const ColorF* lower = reinterpret_cast<const ColorF*>(h1);
    for (uint32_t i = 0; i < rows.width; ++i) rows.out[i] = Mix(wy0, upper[i], wy1, lower[i]);
    rows.destination->EncodeRow(j, 0, rows.out.get());
}

}  // namespace

bool PrepareLinearRows(PixelCodec& source, PixelCodec& destination, const LinearTap* u,
                       LinearRowContext* rows) {
    rows->source = &source;
    rows->destination = &destination;
    rows->u = u;
    rows->width = destination.width;
    rows->across = &AcrossPlain;
    rows->down = &DownPlain;
    const size_t padded = rows->PaddedWidth();
    // Zeroed, so a codec that cannot decode (its own buffers missing) leaves no garbage.
    rows->decoded.reset(new (std::nothrow) ColorF[source.width ? source.width : 1]());
    rows->out.reset(new (std::nothrow) ColorF[padded]);
    rows->filtered[0].reset(new (std::nothrow) float[padded * 4]);
    rows->filtered[1].reset(new (std::nothrow) float[padded * 4]);
    return rows->decoded && rows->out && rows->filtered[0] && rows->filtered[1];
}

void FilterLinearRows(LinearRowContext& rows, const LinearTap* v) {
    const uint32_t height = rows.destination->height;
    // Slot upper holds the upper source row of the destination row, lower the lower one. When
    // the lower row becomes the upper one the slots swap, and only the new lower row is filled.
    uint32_t upper = 0, lower = 1;
    for (uint32_t j = 0; j < height; ++j) {
        const LinearTap& tap = v[j];
        // The next destination row's source rows, where they are new, may be fetched meanwhile.
        const LinearTap& next = v[j + 1 < height ? j + 1 : j];
        const auto isNew = [&](int64_t r) { return r != tap.index0 && r != tap.index1; };
        const int64_t ahead0 = isNew(next.index0) ? next.index0 : -1;
        const int64_t ahead1 = isNew(next.index1) ? next.index1 : ahead0;
        if (rows.filteredRow[upper] != tap.index0) {
            if (rows.filteredRow[lower] == tap.index0) {
                std::swap(upper, lower);
                rows.filteredRow[lower] = -1;
            } else {
                rows.across(rows, uint32_t(tap.index0), ahead0, rows.filtered[upper].get());
                rows.filteredRow[upper] = tap.index0;
            }
        }
        if (rows.filteredRow[lower] != tap.index1) {
            rows.across(rows, uint32_t(tap.index1), ahead1, rows.filtered[lower].get());
            rows.filteredRow[lower] = tap.index1;
        }
        rows.down(rows, j, rows.filtered[upper].get(), rows.filtered[lower].get(), tap.weight0,
                  tap.weight1);
    }
}
