// tests/support/Fixtures.cpp
// Reads expected.txt once and the fixture files on demand, from the folder beside this source.
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Loads the table of image fixtures and answers questions about it: rows by name or extension, the
// expected source pixels, and the raw file bytes. Fixtures() parses expected.txt on first use and
// keeps the rows; the other row lookups go through it and return copies. Problems are recorded as
// test failures, not thrown, so a lookup that misses still returns a value.
constexpr uint32_t R = SOURCE_RED, G = SOURCE_GREEN, B = SOURCE_BLUE, W = SOURCE_WHITE,
                   K = SOURCE_BLACK, O = SOURCE_OLIVE;
// Fifteen pixels, read as three rows of five.
constexpr uint32_t SOURCE[] = {R, G, B, W, K, O, R, R, K, G, B, B, O, W, R};
// 1 is black in the two-colour source.
constexpr uint32_t TWO_COLOUR[] = {K, W, W, K, K, W, K, W, K, W, K, K, K, W, W};

D3DFORMAT FormatNamed(const std::string& name) {
    const struct {
        const char* name;
        D3DFORMAT format;
    } formats[] = {{"R8G8B8", D3DFMT_R8G8B8},
                   {"X8R8G8B8", D3DFMT_X8R8G8B8},
                   {"A8R8G8B8", D3DFMT_A8R8G8B8},
                   {"P8", D3DFMT_P8},
                   {"L8", D3DFMT_L8},
                   {"refused", D3DFMT_UNKNOWN}};
    for (const auto& f : formats)
        if (name == f.name) return f.format;
    // "refused" is listed above, so it gives D3DFMT_UNKNOWN without a failure; only an unlisted
    // name lands here.
    ADD_FAILURE() << "expected.txt: unknown format " << name;
    return D3DFMT_UNKNOWN;
}

std::vector<Fixture> ReadTable() {
    std::vector<Fixture> rows;
    std::ifstream in(FixtureFolder() + "expected.txt");
    EXPECT_TRUE(in.good()) << "expected.txt missing";
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Fixture f;
        std::string format, size, notes;
        char by = 0;
        // Five fields split at white space. The notes come last and may not be left out: an empty
        // one marks the row as malformed.
        fields >> f.file >> format >> size >> f.pixels >> notes;
        // Splits a size such as "5x3" into 5, 'x' and 3.
        std::istringstream(size) >> f.width >> by >> f.height;
        if (notes.empty() || by != 'x') {
            ADD_FAILURE() << "expected.txt: malformed row: " << line;
            continue;
        }
        f.format = FormatNamed(format);
        f.refused = format == "refused";
        f.inPlace = notes == "in-place";
        f.redClear = notes == "red-clear";
        rows.push_back(f);
    }
    return rows;
}

}  // namespace

std::string FixtureFolder() {
    const std::string here = __FILE__;  // .../tests/support/Fixtures.cpp
    // The inner search finds the slash before the file name, the outer one the slash before
    // "support", so the cut leaves ".../tests".
    const std::string tests = here.substr(0, here.rfind('/', here.rfind('/') - 1));
    return tests + "/codecs/fixtures/";
}

bool Fixture::HasExtension(const char* extension) const {
    const size_t dot = file.rfind('.');
    return dot != std::string::npos && file.compare(dot + 1, std::string::npos, extension) == 0;
}

uint32_t Fixture::SourcePixel(uint32_t x, uint32_t y) const {
    const uint32_t* picture = pixels == "two-colour" ? TWO_COLOUR : SOURCE;
    // Needs x below 5 and y below 3: (2, 1) is entry 7.
    return picture[y * 5 + x];
}

const std::vector<Fixture>& Fixtures() {
    static const std::vector<Fixture> table = ReadTable();
    return table;
}

std::vector<Fixture> FixturesOf(std::initializer_list<const char*> extensions) {
    // The table is the outer loop, so the rows keep their order from expected.txt.
    std::vector<Fixture> out;
    for (const Fixture& f : Fixtures())
        for (const char* e : extensions)
            if (f.HasExtension(e)) out.push_back(f);
    return out;
}

Fixture FixtureNamed(const std::string& file) {
    for (const Fixture& f : Fixtures())
        if (f.file == file) return f;
    ADD_FAILURE() << file << " is not in expected.txt";
    return Fixture();
}

std::vector<uint8_t> ReadFixture(const std::string& file) {
    std::ifstream in(FixtureFolder() + file, std::ios::binary);
    EXPECT_TRUE(in.good()) << "fixture " << file << " missing";
    // A missing file gives an empty vector besides the failure.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
