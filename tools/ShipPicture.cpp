// tools/ShipPicture.cpp
// Draws the demonstration's picture, a sailing ship on the sea under a sunny sky, and writes it
// as a 256 x 256 24-bit bottom-up bitmap file. The result is committed as Images/Ship.bmp; run
// this again only to change the picture: tessary_shippicture Images/Ship.bmp
//
// Every pixel averages 4 x 4 samples of a scene described with plain shapes, painted back to
// front, so edges are smooth and the output is the same on every machine.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int SIDE = 256;
constexpr int SAMPLES = 4;
constexpr double HORIZON = 150.0;
constexpr double WATERLINE = 186.0;

struct Color {
    double r, g, b;
};

Color Mix(const Color& a, const Color& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double Clamp01(double t) {
    return t < 0 ? 0 : t > 1 ? 1 : t;
}

struct Point {
    double x, y;
};

// Inside a polygon given in either winding, by the even-odd rule.
bool InsidePolygon(const Point* p, int n, double x, double y) {
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) {
            inside = !inside;
        }
    }
    return inside;
}

bool InsideEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

const Point HULL[] = {{34, 158}, {224, 152}, {206, WATERLINE + 4}, {66, WATERLINE + 4}};
const double MASTS[] = {92, 134, 174};
const double MAST_TOPS[] = {52, 34, 58};

// One sail hanging from a yard: its top and bottom edges, half widths, bellying to the right.
struct Sail {
    double mast, top, bottom, topHalf, bottomHalf;
};
const Sail SAILS[] = {
    {92, 62, 98, 14, 19},   {92, 102, 146, 20, 25}, {134, 42, 80, 16, 21},
    {134, 84, 144, 22, 28}, {174, 66, 100, 13, 17}, {174, 104, 146, 18, 22},
};

bool InsideSail(const Sail& s, double x, double y) {
    if (y < s.top || y > s.bottom) return false;
    const double t = (y - s.top) / (s.bottom - s.top);
    const double half = s.topHalf + (s.bottomHalf - s.topHalf) * t;
    const double belly = 5.0 * std::sin(t * 3.14159265);  // the wind fills the cloth
    return x >= s.mast - half + belly && x <= s.mast + half + belly;
}

Color Sky(double x, double y) {
    Color c = Mix({70, 130, 210}, {205, 228, 246}, Clamp01(y / HORIZON));
    // The sun with a soft glow.
    const double d = std::hypot(x - 206, y - 40);
    if (d < 15) return {255, 246, 200};
    c = Mix(c, {255, 240, 190}, Clamp01(1 - (d - 15) / 40) * 0.6);
    // Clouds: clusters of ellipses.
    const double clouds[][4] = {{50, 40, 26, 10}, {70, 34, 18, 10}, {34, 46, 16, 7},
                                {150, 70, 24, 8}, {166, 64, 14, 8}, {120, 22, 16, 6}};
    for (const auto& e : clouds) {
        if (InsideEllipse(x, y, e[0], e[1], e[2], e[3])) {
            c = Mix({255, 255, 255}, {215, 222, 235}, Clamp01((y - e[1] + e[3]) / (2 * e[3])));
        }
    }
    return c;
}

Color Sea(double x, double y) {
    const double depth = Clamp01((y - HORIZON) / (SIDE - HORIZON));
    Color c = Mix({60, 120, 175}, {12, 44, 96}, depth);
    // Crests: thin bright bands that get wider and farther apart towards the viewer.
    const double wave = std::sin(x * (0.22 - 0.12 * depth) + std::sin(y * 0.7) * 3 + y * 1.3);
    if (wave > 0.93 - 0.1 * depth) c = Mix(c, {215, 235, 250}, 0.55);
    return c;
}

Color HullColor(double x, double y) {
    if (y > WATERLINE - 5) return {150, 32, 28};    // red below the waterline band
    if (y < 162 && y > 159) return {225, 190, 90};  // gilded rail
    // A row of portholes on a pale strake.
    if (y > 166 && y < 174) {
        for (double px = 60; px < 210; px += 14) {
            if (InsideEllipse(x, y, px, 170, 2.6, 2.6)) return {30, 24, 20};
        }
        return {205, 180, 120};
    }
    const double grain = 0.08 * std::sin(y * 2.1);  // planks
    return Mix({105, 62, 32}, {70, 40, 20}, Clamp01(0.3 + grain + (x - 34) / 600));
}

Color Sample(double x, double y) {
    Color c = y < HORIZON ? Sky(x, y) : Sea(x, y);
    // Reflection of the hull, broken up by the waves.
    if (y > WATERLINE + 4 && y < WATERLINE + 26 && x > 70 + (y - WATERLINE) * 0.8 &&
        x < 202 - (y - WATERLINE) * 0.8 && std::sin(y * 1.9 + x * 0.05) > -0.3) {
        c = Mix(c, {45, 30, 30}, 0.45);
    }
    // Masts with their flags.
    for (int m = 0; m < 3; ++m) {
        if (std::fabs(x - MASTS[m]) < 1.6 && y > MAST_TOPS[m] && y < 160) c = {80, 50, 28};
        const Point flag[] = {{MASTS[m], MAST_TOPS[m]},
                              {MASTS[m] + 14, MAST_TOPS[m] + 4},
                              {MASTS[m], MAST_TOPS[m] + 8}};
        if (InsidePolygon(flag, 3, x, y)) c = {200, 30, 35};
    }
    // The jib, from the bowsprit to the top of the foremast.
    const Point jib[] = {{178, 62}, {236, 150}, {182, 150}};
    if (InsidePolygon(jib, 3, x, y)) c = Mix({250, 246, 232}, {205, 200, 188}, (x - 178) / 60);
    const Point bowsprit[] = {{218, 154}, {246, 140}, {247, 142}, {219, 157}};
    if (InsidePolygon(bowsprit, 4, x, y)) c = {80, 50, 28};
    for (const Sail& s : SAILS) {
        if (InsideSail(s, x, y)) {
            // Shaded from the lit left edge to the right, with a seam across the middle.
            const double shade = Clamp01((x - (s.mast - s.bottomHalf)) / (2 * s.bottomHalf));
            c = Mix({252, 249, 238}, {200, 195, 182}, shade);
            if (std::fabs(y - (s.top + s.bottom) / 2) < 0.6) c = Mix(c, {150, 140, 120}, 0.6);
        }
    }
    // Yards across the masts at the top of each sail.
    for (const Sail& s : SAILS) {
        if (std::fabs(y - s.top) < 1.2 && std::fabs(x - s.mast) < s.topHalf + 3) c = {80, 50, 28};
    }
    if (InsidePolygon(HULL, 4, x, y)) c = HullColor(x, y);
    // The stern cabin, a raised superstructure with windows.
    const Point cabin[] = {{40, 140}, {78, 140}, {78, 159}, {38, 159}};
    if (InsidePolygon(cabin, 4, x, y)) {
        c = {120, 72, 38};
        if (y > 145 && y < 152 && std::fmod(x - 42, 9) < 5) c = {250, 220, 120};
    }
    return c;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessary_shippicture OUTPUT.bmp\n");
        return 2;
    }
    const uint32_t rowBytes = SIDE * 3;  // already a multiple of 4
    const uint32_t pixelBytes = rowBytes * SIDE;
    std::vector<uint8_t> file;
    // File header, then a 40-byte info header: 24 bits, no compression, positive height, so
    // rows are stored bottom-up.
    file.push_back('B');
    file.push_back('M');
    PutU32(file, 14 + 40 + pixelBytes);
    PutU32(file, 0);
    PutU32(file, 14 + 40);
    PutU32(file, 40);
    PutU32(file, SIDE);
    PutU32(file, SIDE);
    PutU16(file, 1);
    PutU16(file, 24);
    PutU32(file, 0);
    PutU32(file, pixelBytes);
    PutU32(file, 2835);  // 72 dots per inch
    PutU32(file, 2835);
    PutU32(file, 0);
    PutU32(file, 0);
    for (int row = SIDE - 1; row >= 0; --row) {
        for (int column = 0; column < SIDE; ++column) {
            Color sum = {0, 0, 0};
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const Color c =
                        Sample(column + (sx + 0.5) / SAMPLES, row + (sy + 0.5) / SAMPLES);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            }
            const double n = SAMPLES * SAMPLES;
            file.push_back(uint8_t(sum.b / n + 0.5));
            file.push_back(uint8_t(sum.g / n + 0.5));
            file.push_back(uint8_t(sum.r / n + 0.5));
        }
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
