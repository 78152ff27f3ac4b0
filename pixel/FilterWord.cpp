// pixel/FilterWord.cpp
// The default filters, chosen by the kind of a format from the format table.
#include "pixel/FilterWord.h"

#include "pixel/FormatTable.h"

namespace {

bool IsBumpFormat(D3DFORMAT format) {
    return FindFormatInfo(format)->kind == FORMAT_KIND_BUMP;
}

}  // namespace

uint32_t DefaultFilter(D3DFORMAT sourceFormat) {
    return IsBumpFormat(sourceFormat) ? (FILTER_DITHER | FILTER_POINT)
                                      : (FILTER_DITHER | FILTER_TRIANGLE);
}

uint32_t DefaultMipFilter(D3DFORMAT format) {
    return IsBumpFormat(format) ? FILTER_POINT : FILTER_BOX;
}
