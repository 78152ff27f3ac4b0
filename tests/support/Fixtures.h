// tests/support/Fixtures.h
// The committed image fixtures of tests/codecs/fixtures/ and their table, expected.txt: each
// file with the format it decodes to, its size and the picture its pixels must show.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gfx/D3D8.h"

struct Fixture {
    std::string file;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // D3DFMT_UNKNOWN for a file the decoder must refuse
    bool refused = false;
    uint32_t width = 0, height = 0;
    std::string pixels;     // "source", "two-colour", "libjpeg" or "-"
    bool inPlace = false;   // the decoder uses the file's rows where they are
    bool redClear = false;  // the source's red pixels are fully transparent

    bool HasExtension(const char* extension) const;
    // The expected pixel as 0xRRGGBB, for the "source" and "two-colour" pictures.
    uint32_t SourcePixel(uint32_t x, uint32_t y) const;
};

// The folder of the fixtures and their table, ending in '/'.
std::string FixtureFolder();
// Every row of the table, in its order; a malformed row fails the running test.
const std::vector<Fixture>& Fixtures();
// The rows whose file has one of the extensions ("bmp", "png", ...).
std::vector<Fixture> FixturesOf(std::initializer_list<const char*> extensions);
// The row of one file; fails the running test when it is not in the table.
Fixture FixtureNamed(const std::string& file);
// The bytes of a fixture file; empty, failing the running test, when it cannot be read.
std::vector<uint8_t> ReadFixture(const std::string& file);

// The 5 x 3 source picture as 0xRRGGBB, top row first, and its 1-bit two-colour form.
constexpr uint32_t SOURCE_RED = 0xFF0000, SOURCE_GREEN = 0x00FF00, SOURCE_BLUE = 0x0000FF,
                   SOURCE_WHITE = 0xFFFFFF, SOURCE_BLACK = 0, SOURCE_OLIVE = 0x808040;
