// tests/images/DdsBuilder.cpp
// DdsFile: the builder's header over levels and faces filled by the caller.
#include "tests/images/DdsBuilder.h"

// Writes the header through DdsBuilder, then grows the file level by level, finishing one face's
// chain before the next. The pointer passed to fill holds only for that call, since the next
// resize may move the bytes.
std::vector<uint8_t> DdsFile::Bytes(
    const std::function<void(uint32_t, uint32_t, uint8_t*, uint32_t)>& fill) const {
    DdsBuilder header;
    header.Size(width, height).Levels(levels).Caps2(caps2);
    if (fourCC)
        header.Flags(0x4).Code(fourCC).Bits(0).Masks(0, 0, 0, 0);
    else
        header.Flags(0x41).Masks(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u);
    std::vector<uint8_t> out = header.Header();
    // A single face bit is enough for six faces.
    const uint32_t faces = (caps2 & 0xFC00) ? 6 : 1;
    for (uint32_t face = 0; face < faces; ++face) {
        uint32_t w = width, h = height;
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t bytes = LevelBytes(w, h);
            const size_t at = out.size();
            out.resize(at + bytes);
            fill(face, level, out.data() + at, bytes);
            // Each side stops at 1.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    return out;
}
