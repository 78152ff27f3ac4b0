// fuzz/FuzzImage.h
// Reads a decoded record end to end: every byte of every row of every level and face, and the
// whole palette, so that a node pointing outside its buffers (or a pitch shorter than its rows)
// shows under AddressSanitizer. A node of a format outside the 29 stops the run.
#pragma once

#include <cstdlib>

#include "codecs/image/DecodedImage.h"
#include "fuzz/FuzzFormats.h"

inline const FuzzFormat* FindFuzzFormat(D3DFORMAT format) {
    for (const FuzzFormat& f : FUZZ_FORMATS)
        if (f.format == format) return &f;
    return nullptr;
}

// Where the reads go, so they are not optimised away.
inline volatile uint8_t g_fuzzSink;

inline void TouchDecodedImage(const DecodedImage* node) {
    for (; node; node = node->nextFace) {
        for (const DecodedImage* level = node; level; level = level->nextLevel) {
            const FuzzFormat* f = FindFuzzFormat(level->format);
            if (!f || level->rect.left != 0 || level->rect.top != 0 || level->rect.right < 0 ||
                level->rect.bottom < 0)
                std::abort();
            const uint32_t rowBytes = FuzzRowBytes(*f, uint32_t(level->rect.right));
            const uint32_t rows = FuzzRows(*f, uint32_t(level->rect.bottom));
            if (rows && rowBytes) {
                if (!level->pixels || level->pitch < rowBytes) std::abort();
                uint8_t x = 0;
                for (uint32_t y = 0; y < rows; ++y) {
                    const uint8_t* row = level->pixels + size_t(y) * level->pitch;
                    for (uint32_t i = 0; i < rowBytes; ++i) x ^= row[i];
                }
                g_fuzzSink = x;
            }
            if (level->palette) {
                uint8_t x = 0;
                for (uint32_t i = 0; i < 1024; ++i) x ^= level->palette[i];
                g_fuzzSink = x;
            }
        }
    }
}
