// pixel/DxtRefine.cpp
// The refined DXT block encoders. Colour: a start from the pixels at the two ends of the
// principal axis, then passes of nearest-colour indices and a least-squares solve of the end
// points from them, keeping the best block met; a block of one colour takes, per channel, the
// end points whose interpolated colour lands nearest. Alpha: the extremes, least-squares passes
// and their neighbours in the eight-level mode, and the six-level mode where 0 or 255 occur, all
// judged against the levels the block decoder produces. The index choices, the only loops over
// the pixels that run once per trial, have a plain form and an AVX2 form giving the same integers.
#include "pixel/DxtRefine.h"

#include <array>
#include <cstdlib>

#include "pixel/CpuFeatures.h"
#include "pixel/DxtDecoders.h"
#include "pixel/DxtEncoders.h"
#include "pixel/DxtRgb565.h"

#include "pixel/VectorIntrinsics.h"

namespace {

// Sums over the 16 pixels for the colour start: of each channel (blue, green, red) and of the
// products of channel pairs (bb, bg, br, gg, gr, rr).
struct BlockSums {
    int32_t sum[3];
    int32_t products[6];
};

// Sums for the least-squares solve of a colour half, wa = 3 - the position of each pixel's index
// along colour0 -> colour1 (in thirds): sum of wa, of wa squared and of wa times each channel.
// The colour start of a block: its sums, and the principal axis of its colours when they differ.
struct ColorStart {
    BlockSums sums;
    float axis[3];
    bool spread;
};

// Blocks whose starts are found together (eight lanes of the AVX2 form).
constexpr uint32_t START_GROUP = 8;
constexpr int POWER_ROUNDS = 4;

struct ColorMoments {
    int32_t wa, waa, wax[3];
};

// Sums for the solve of an alpha half from the weights of each code in its mode (wa towards a0,
// wb towards a1): aa, ab, bb, a times alpha, b times alpha.
struct AlphaMoments {
    int32_t aa, ab, bb, ax, bx;
};

// The loops over the 16 pixels, in a plain and an AVX2 form giving the same integers. A form is
// a type K with these static functions; the passes are templates over it, so the AVX2 form can
// be compiled into one AVX2 function with no calls through pointers:
//   colorStarts(pixels, count, ColorStart*): the starts of up to START_GROUP blocks.
//   axisEnds(pixels, axis, low, high): the first pixel with the lowest and with the highest
//     (b v0 + g v1) + r v2.
//   chooseColor(pixels, palette, indices, ColorMoments*): palette, four 0x00RRGGBB colours in
//     index order. Returns the sum of squared channel differences to the nearest colours (the
//     lower index on ties); *indices gets the 32 index bits, pixel 0 lowest.
//   chooseAlpha(pixels, levels, weights, codes, AlphaMoments*): levels, the eight alpha levels
//     in code order; weights, the (wa, wb) of each code.

// Channel k of a packed pixel: 0 blue, 1 green, 2 red, 3 alpha.
int32_t Channel(uint32_t color, int k) {
    return int32_t((color >> (8 * k)) & 255);
}

// wa of each colour index: index 0 is colour0 (3 thirds of it), 1 colour1, 2 and 3 between.
constexpr int32_t COLOR_WA[4] = {3, 0, 2, 1};

// (wa, wb) of each alpha code in the eight-level mode (sevenths) and the six-level mode (fifths;
// codes 6 and 7, the fixed 0 and 255, take no part).
constexpr int32_t EIGHT_LEVEL_WEIGHTS[8][2] = {{7, 0}, {0, 7}, {6, 1}, {5, 2},
                                               {4, 3}, {3, 4}, {2, 5}, {1, 6}};
constexpr int32_t SIX_LEVEL_WEIGHTS[8][2] = {{5, 0}, {0, 5}, {4, 1}, {3, 2},
                                             {2, 3}, {1, 4}, {0, 0}, {0, 0}};

void BlockSumsPlain(const uint32_t* pixels, BlockSums* out) {
    *out = {};
    for (int i = 0; i < 16; ++i) {
        const int32_t b = Channel(pixels[i], 0), g = Channel(pixels[i], 1),
                      r = Channel(pixels[i], 2);
        out->sum[0] += b;
        out->sum[1] += g;
        out->sum[2] += r;
        out->products[0] += b * b;
        out->products[1] += b * g;
        out->products[2] += b * r;
        out->products[3] += g * g;
        out->products[4] += g * r;
        out->products[5] += r * r;
    }
}

float AxisPosition(uint32_t pixel, const float* axis) {
    const float s = float(Channel(pixel, 0)) * axis[0] + float(Channel(pixel, 1)) * axis[1];
    return s + float(Channel(pixel, 2)) * axis[2];
}

void AxisEndsPlain(const uint32_t* pixels, const float* axis, int* low, int* high) {
    float tLow = AxisPosition(pixels[0], axis), tHigh = tLow;
    *low = *high = 0;
    for (int i = 1; i < 16; ++i) {
        const float t = AxisPosition(pixels[i], axis);
        if (t < tLow) tLow = t, *low = i;
        if (t > tHigh) tHigh = t, *high = i;
    }
}

uint32_t ChooseColorPlain(const uint32_t* pixels, const uint32_t* palette, uint32_t* indices,
                          ColorMoments* moments) {
    uint32_t total = 0, word = 0;
    *moments = {};
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0, index = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            uint32_t distance = 0;
            for (int c = 0; c < 3; ++c) {
                const int32_t d = Channel(pixels[i], c) - Channel(palette[j], c);
                distance += uint32_t(d * d);
            }
            if (j == 0 || distance < best) best = distance, index = j;
        }
        word |= index << (2 * i);
        total += best;
        const int32_t wa = COLOR_WA[index];
        moments->wa += wa;
        moments->waa += wa * wa;
        for (int c = 0; c < 3; ++c) moments->wax[c] += wa * Channel(pixels[i], c);
    }
    *indices = word;
    return total;
}

uint32_t ChooseAlphaPlain(const uint32_t* pixels, const uint32_t* levels,
                          const int32_t (*weights)[2], uint64_t* codes, AlphaMoments* moments) {
    uint32_t total = 0;
    uint64_t bits = 0;
    *moments = {};
    for (int i = 0; i < 16; ++i) {
        const int32_t a = Channel(pixels[i], 3);
        uint32_t best = 0, code = 0;
        for (uint32_t j = 0; j < 8; ++j) {
            const uint32_t distance = uint32_t(std::abs(a - int32_t(levels[j])));
            if (j == 0 || distance < best) best = distance, code = j;
        }
        bits |= uint64_t(code) << (3 * i);
        total += best * best;
        const int32_t wa = weights[code][0], wb = weights[code][1];
        moments->aa += wa * wa;
        moments->ab += wa * wb;
        moments->bb += wb * wb;
        moments->ax += wa * a;
        moments->bx += wb * a;
    }
    *codes = bits;
    return total;
}

void PlainColorStarts(const uint32_t (*pixels)[16], uint32_t count, ColorStart* starts);

struct PlainKernels {
    static void colorStarts(const uint32_t (*pixels)[16], uint32_t count, ColorStart* starts) {
        PlainColorStarts(pixels, count, starts);
    }
    static void axisEnds(const uint32_t* pixels, const float* axis, int* low, int* high) {
        AxisEndsPlain(pixels, axis, low, high);
    }
    static uint32_t chooseColor(const uint32_t* pixels, const uint32_t* palette, uint32_t* indices,
                                ColorMoments* moments) {
        return ChooseColorPlain(pixels, palette, indices, moments);
    }
    static uint32_t chooseAlpha(const uint32_t* pixels, const uint32_t* levels,
                                const int32_t (*weights)[2], uint64_t* codes,
                                AlphaMoments* moments) {
        return ChooseAlphaPlain(pixels, levels, weights, codes, moments);
    }
};

// For each byte, the code of `bits` bits whose widened value (top bits repeated below) is
// nearest; the lower code on ties.
constexpr std::array<uint8_t, 256> NearestCodes(int bits) {
    std::array<uint8_t, 256> table{};
    const int top = (1 << bits) - 1;
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int q = 0; q <= top; ++q) {
            const int widened = (q << (8 - bits)) | (q >> (2 * bits - 8));
            const int distance = widened > v ? widened - v : v - widened;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = q;
            }
        }
        table[size_t(v)] = uint8_t(best);
    }
    return table;
}

constexpr std::array<uint8_t, 256> NEAREST5 = NearestCodes(5);
constexpr std::array<uint8_t, 256> NEAREST6 = NearestCodes(6);

uint16_t PackNearest565(const int32_t* bgr) {
    return uint16_t((NEAREST5[size_t(bgr[2])] << 11) | (NEAREST6[size_t(bgr[1])] << 5) |
                    NEAREST5[size_t(bgr[0])]);
}

void StoreU16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void StoreColorHalf(uint16_t c0, uint16_t c1, uint32_t indices, uint8_t* block) {
    StoreU16(block, c0);
    StoreU16(block + 2, c1);
    StoreU16(block + 4, indices);
    StoreU16(block + 6, indices >> 16);
}

// The four colours of a four-colour block as the decoder makes them, 0x00RRGGBB. With equal end
// points every entry is the one colour, so the index choice picks 0 throughout.
void ColorPalette(uint16_t c0, uint16_t c1, uint32_t* palette) {
    const uint32_t a = UnpackRgb565(c0);
    const uint32_t b = UnpackRgb565(c1);
    palette[0] = a;
    palette[1] = b;
    palette[2] = palette[3] = a;
    if (c0 == c1) return;
    uint32_t p2 = 0, p3 = 0;
    for (int k = 0; k < 3; ++k) {
        const uint32_t x = uint32_t(Channel(a, k)), y = uint32_t(Channel(b, k));
        p2 |= ((2 * x + y + 1) / 3) << (8 * k);
        p3 |= ((x + 2 * y + 1) / 3) << (8 * k);
    }
    palette[2] = p2;
    palette[3] = p3;
}

struct ColorTrial {
    uint16_t c0, c1;
    uint32_t indices;
    uint32_t error;
    ColorMoments moments;
};

// A four-colour block from two end points in either order (colour0 the larger).
template <class K>
ColorTrial TryColors(const uint32_t* pixels, uint16_t a, uint16_t b) {
    ColorTrial trial = {a > b ? a : b, a > b ? b : a, 0, 0, {}};
    uint32_t palette[4];
    ColorPalette(trial.c0, trial.c1, palette);
    trial.error = K::chooseColor(pixels, palette, &trial.indices, &trial.moments);
    return trial;
}

// n / d rounded to the nearest byte, 0 for n <= 0; d > 0. The solves below keep 2 n + d under
// 2^31 (n at most 7 * 784 * 28560, d at most 784^2), so 32-bit division is exact.
int32_t RoundedByte(int32_t n, int32_t d) {
    if (n <= 0) return 0;
    const uint32_t v = (2 * uint32_t(n) + uint32_t(d)) / (2 * uint32_t(d));
    return v > 255 ? 255 : int32_t(v);
}

// Least squares of the colour end points from the moments of the chosen indices (the weights
// towards colour1 are 3 - wa); false when every pixel sits at one position of the segment.
bool SolveColorEndPoints(const ColorMoments& m, const int32_t* sum, uint16_t* c0, uint16_t* c1) {
    const int32_t aa = m.waa, ab = 3 * m.wa - m.waa, bb = 144 - 6 * m.wa + m.waa;
    const int32_t det = aa * bb - ab * ab;
    if (det == 0) return false;
    int32_t first[3], second[3];
    for (int c = 0; c < 3; ++c) {
        const int32_t ax = m.wax[c], bx = 3 * sum[c] - m.wax[c];
        first[c] = RoundedByte(3 * (bb * ax - ab * bx), det);
        second[c] = RoundedByte(3 * (aa * bx - ab * ax), det);
    }
    *c0 = PackNearest565(first);
    *c1 = PackNearest565(second);
    return true;
}

// The principal axis of the block's colours, found by a few rounds of power iteration on the
// covariance. False when the covariance is zero (one colour).
bool PrincipalAxis(const BlockSums& sums, float* axis) {
    // 16 times the covariance: 16 * sum(x y) - sum(x) sum(y), at most 16 * 16 * 255^2.
    float m[3][3];
    const int rows[6] = {0, 0, 0, 1, 1, 2}, cols[6] = {0, 1, 2, 1, 2, 2};
    for (int k = 0; k < 6; ++k) {
        const int32_t cov = 16 * sums.products[k] - sums.sum[rows[k]] * sums.sum[cols[k]];
        m[rows[k]][cols[k]] = m[cols[k]][rows[k]] = float(cov) * (1.0f / 65536.0f);
    }
    int widest = 0;
    for (int c = 1; c < 3; ++c) {
        if (m[c][c] > m[widest][widest]) widest = c;
    }
    if (m[widest][widest] == 0.0f) return false;
    float v[3] = {m[0][widest], m[1][widest], m[2][widest]};
    for (int round = 0; round < POWER_ROUNDS; ++round) {
        float w[3];
        for (int r = 0; r < 3; ++r) {
            const float s = m[r][0] * v[0] + m[r][1] * v[1];
            w[r] = s + m[r][2] * v[2];
        }
        float largest = std::abs(w[0]);
        if (std::abs(w[1]) > largest) largest = std::abs(w[1]);
        if (std::abs(w[2]) > largest) largest = std::abs(w[2]);
        if (largest == 0.0f) break;
        const float scale = 1.0f / largest;
        for (int r = 0; r < 3; ++r) v[r] = w[r] * scale;
    }
    for (int r = 0; r < 3; ++r) axis[r] = v[r];
    return true;
}

void PlainColorStarts(const uint32_t (*pixels)[16], uint32_t count, ColorStart* starts) {
    for (uint32_t b = 0; b < count; ++b) {
        BlockSumsPlain(pixels[b], &starts[b].sums);
        starts[b].spread = PrincipalAxis(starts[b].sums, starts[b].axis);
    }
}

// The start: the two pixels at the ends of the principal axis.
template <class K>
void StartColorEndPoints(const uint32_t* pixels, const float* axis, uint16_t* c0, uint16_t* c1) {
    int low, high;
    K::axisEnds(pixels, axis, &low, &high);
    int32_t a[3], b[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = Channel(pixels[high], c);
        b[c] = Channel(pixels[low], c);
    }
    *c0 = PackNearest565(a);
    *c1 = PackNearest565(b);
}

// For one byte, the pair of codes of `bits` bits whose two-thirds blend (index 2 of a
// four-colour block, or index 3 with the ends swapped) lands nearest it, searched near the
// byte's own code; the plain code twice when it is exact.
struct CodePair {
    uint8_t first, second;
};

constexpr std::array<CodePair, 256> NearestBlends(int bits) {
    std::array<CodePair, 256> table{};
    const int top = (1 << bits) - 1;
    auto widen = [bits](int q) { return (q << (8 - bits)) | (q >> (2 * bits - 8)); };
    auto distanceTo = [](int x, int v) { return x > v ? x - v : v - x; };
    for (int v = 0; v < 256; ++v) {
        const int base = bits == 6 ? NEAREST6[size_t(v)] : NEAREST5[size_t(v)];
        int best0 = base, best1 = base;
        int bestDistance = distanceTo(widen(base), v);
        for (int q0 = base - 2; q0 <= base + 2; ++q0) {
            for (int q1 = base - 2; q1 <= base + 2; ++q1) {
                if (q0 < 0 || q1 < 0 || q0 > top || q1 > top) continue;
                const int distance = distanceTo((2 * widen(q0) + widen(q1) + 1) / 3, v);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best0 = q0;
                    best1 = q1;
                }
            }
        }
        table[size_t(v)] = CodePair{uint8_t(best0), uint8_t(best1)};
    }
    return table;
}

constexpr std::array<CodePair, 256> BLEND5 = NearestBlends(5);
constexpr std::array<CodePair, 256> BLEND6 = NearestBlends(6);

// For one colour, per channel the pair of codes whose blend lands nearest the channel.
void SolidEndPoints(uint32_t color, uint16_t* a, uint16_t* b) {
    const CodePair blue = BLEND5[size_t(Channel(color, 0))];
    const CodePair green = BLEND6[size_t(Channel(color, 1))];
    const CodePair red = BLEND5[size_t(Channel(color, 2))];
    *a = uint16_t((red.first << 11) | (green.first << 5) | blue.first);
    *b = uint16_t((red.second << 11) | (green.second << 5) | blue.second);
}

// A block of one colour through that blend.
void SolidColorHalf(uint32_t color, uint8_t* block) {
    uint16_t a, b;
    SolidEndPoints(color, &a, &b);
    // Index 2 is two thirds of a; with a below b the ends swap and index 3 is the same blend.
    if (a > b) {
        StoreColorHalf(a, b, 0xAAAAAAAAu, block);
    } else if (a < b) {
        StoreColorHalf(b, a, 0xFFFFFFFFu, block);
    } else {
        StoreColorHalf(a, b, 0, block);
    }
}

template <class K>
void RefinedColorHalf(const uint32_t* pixels, uint32_t passes, uint8_t* block,
                      const ColorStart& start) {
    const BlockSums& sums = start.sums;
    if (!start.spread) {
        SolidColorHalf(pixels[0], block);
        return;
    }
    uint16_t a, b;
    StartColorEndPoints<K>(pixels, start.axis, &a, &b);
    ColorTrial best = TryColors<K>(pixels, a, b);
    ColorTrial current = best;
    for (uint32_t pass = 0; pass < passes && best.error != 0; ++pass) {
        if (!SolveColorEndPoints(current.moments, sums.sum, &a, &b)) break;
        // The same end points choose the same indices: nothing more to gain.
        if ((a > b ? a : b) == current.c0 && (a > b ? b : a) == current.c1) break;
        const ColorTrial next = TryColors<K>(pixels, a, b);
        if (next.error >= best.error) break;
        best = current = next;
    }
    // Rounding each end point to its nearest R5G6B5 value is not always the best pair: at the
    // higher quality, single steps of each field of either end point are tried.
    if (passes > DXT_REFINE_PASSES_HIGH && best.c0 != best.c1) {
        const ColorTrial centre = best;
        constexpr uint16_t FIELD_ONE[3] = {1, 1 << 5, 1 << 11};
        constexpr uint16_t FIELD_MASK[3] = {0x1F, 0x3F << 5, 0x1F << 11};
        for (int end = 0; end < 2 && best.error != 0; ++end) {
            for (int f = 0; f < 3; ++f) {
                for (int step = -1; step <= 1; step += 2) {
                    uint16_t e[2] = {centre.c0, centre.c1};
                    const uint16_t field = e[end] & FIELD_MASK[f];
                    if (step < 0 ? field == 0 : field == FIELD_MASK[f]) continue;
                    e[end] = uint16_t(step < 0 ? e[end] - FIELD_ONE[f] : e[end] + FIELD_ONE[f]);
                    const ColorTrial trial = TryColors<K>(pixels, e[0], e[1]);
                    if (trial.error < best.error) best = trial;
                }
            }
        }
    }
    // Nearly one colour, the end points met at one R5G6B5 value: the blends that land nearest
    // the mean colour may do better.
    if (best.c0 == best.c1 && best.error != 0) {
        uint32_t mean = 0;
        for (int c = 0; c < 3; ++c) mean |= uint32_t((sums.sum[c] + 8) / 16) << (8 * c);
        SolidEndPoints(mean, &a, &b);
        const ColorTrial blend = TryColors<K>(pixels, a, b);
        if (blend.error < best.error) best = blend;
    }
    StoreColorHalf(best.c0, best.c1, best.indices, block);
}

struct AlphaTrial {
    int32_t a0, a1;
    uint64_t codes;
    uint32_t error;
    AlphaMoments moments;
};

// The eight-level mode when a0 > a1, the six-level mode otherwise.
template <class K>
AlphaTrial TryAlpha(const uint32_t* pixels, int32_t a0, int32_t a1) {
    AlphaTrial trial = {a0, a1, 0, 0, {}};
    uint32_t levels[8];
    AlphaLevels(uint32_t(a0), uint32_t(a1), levels);
    trial.error = K::chooseAlpha(pixels, levels, a0 > a1 ? EIGHT_LEVEL_WEIGHTS : SIX_LEVEL_WEIGHTS,
                                 &trial.codes, &trial.moments);
    return trial;
}

// Least squares of the alpha end points from the moments of one mode's codes (steps 7 or 5);
// false when every pixel that takes part has one position.
bool SolveAlphaEndPoints(const AlphaMoments& m, int32_t steps, int32_t* a0, int32_t* a1) {
    const int32_t det = m.aa * m.bb - m.ab * m.ab;
    if (det == 0) return false;
    *a0 = RoundedByte(steps * (m.bb * m.ax - m.ab * m.bx), det);
    *a1 = RoundedByte(steps * (m.aa * m.bx - m.ab * m.ax), det);
    return true;
}

void Keep(AlphaTrial* best, const AlphaTrial& trial) {
    if (trial.error < best->error) *best = trial;
}

// Passes of the eight-level mode from its extremes, the neighbours of the best end points, then
// the six-level mode (0 and 255 exact) when the block holds either.
template <class K>
void RefinedAlphaHalf(const uint32_t* pixels, uint32_t passes, uint8_t* block) {
    int32_t lowest = 255, highest = 0, lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t a = Channel(pixels[i], 3);
        if (a < lowest) lowest = a;
        if (a > highest) highest = a;
        if (a != 0 && a != 255) {
            if (a < lo) lo = a;
            if (a > hi) hi = a;
        }
    }
    AlphaTrial best = {highest, lowest, 0, 0, {}};
    if (lowest != highest) {
        best = TryAlpha<K>(pixels, highest, lowest);
        AlphaTrial current = best;
        for (uint32_t pass = 0; pass < passes && best.error != 0; ++pass) {
            int32_t a0, a1;
            if (!SolveAlphaEndPoints(current.moments, 7, &a0, &a1) || a0 <= a1) break;
            if (a0 == current.a0 && a1 == current.a1) break;
            const AlphaTrial next = TryAlpha<K>(pixels, a0, a1);
            if (next.error >= best.error) break;
            best = current = next;
        }
        // The decoder's levels are truncated, so a neighbour of the solved end points may fit
        // better; tried at the higher quality only.
        const AlphaTrial centre = best;
        for (int32_t d0 = -1; d0 <= 1 && best.error != 0 && passes > DXT_REFINE_PASSES_HIGH; ++d0) {
            for (int32_t d1 = -1; d1 <= 1; ++d1) {
                const int32_t a0 = centre.a0 + d0, a1 = centre.a1 + d1;
                if ((d0 == 0 && d1 == 0) || a0 > 255 || a1 < 0 || a0 <= a1) continue;
                Keep(&best, TryAlpha<K>(pixels, a0, a1));
            }
        }
        if (best.error != 0 && (lowest == 0 || highest == 255) && lo <= hi) {
            AlphaTrial six = TryAlpha<K>(pixels, lo, hi);
            int32_t a0, a1;
            if (SolveAlphaEndPoints(six.moments, 5, &a0, &a1) && a0 <= a1) {
                const AlphaTrial solved = TryAlpha<K>(pixels, a0, a1);
                if (solved.error < six.error) six = solved;
            }
            Keep(&best, six);
        }
    }
    block[0] = uint8_t(best.a0);
    block[1] = uint8_t(best.a1);
    for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(best.codes >> (8 * i));
}

// 4-bit alpha rounded to the nearest of the levels n * 17.
void RoundedExplicitAlphaHalf(const uint32_t* pixels, uint8_t* block) {
    for (int r = 0; r < 4; ++r) {
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
            word |= uint32_t((Channel(pixels[4 * r + c], 3) + 8) / 17) << (4 * c);
        }
        StoreU16(block + 2 * r, word);
    }
}

template <class K>
void EncodeRefinedBlock(D3DFORMAT format, const uint32_t* pixels, uint32_t passes, uint8_t* block,
                        const ColorStart& start) {
    if (format == D3DFMT_DXT1) {
        for (int i = 0; i < 16; ++i) {
            if ((pixels[i] >> 24) < 128) {
                uint32_t keyed[16];
                for (int j = 0; j < 16; ++j) keyed[j] = pixels[j];
                EncodeDxt1Block(keyed, block);
                return;
            }
        }
        RefinedColorHalf<K>(pixels, passes, block, start);
        return;
    }
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        RoundedExplicitAlphaHalf(pixels, block);
    } else {
        RefinedAlphaHalf<K>(pixels, passes, block);
    }
    RefinedColorHalf<K>(pixels, passes, block + 8, start);
}

template <class K>
void EncodeRefinedBlocksWith(D3DFORMAT format, const uint32_t (*pixels)[16], uint32_t count,
                             uint32_t passes, uint8_t* blocks) {
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    for (uint32_t first = 0; first < count; first += START_GROUP) {
        const uint32_t n = count - first < START_GROUP ? count - first : START_GROUP;
        ColorStart starts[START_GROUP];
        K::colorStarts(pixels + first, n, starts);
        for (uint32_t b = first; b < first + n; ++b) {
            EncodeRefinedBlock<K>(format, pixels[b], passes, blocks + size_t(b) * blockBytes,
                                  starts[b - first]);
        }
    }
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Eight vectors of eight 32-bit lanes to the eight sums of their lanes, in order.
__attribute__((target("avx2"))) __m256i SumEach(const __m256i* v) {
    const __m256i h01 = _mm256_hadd_epi32(v[0], v[1]), h23 = _mm256_hadd_epi32(v[2], v[3]);
    const __m256i h45 = _mm256_hadd_epi32(v[4], v[5]), h67 = _mm256_hadd_epi32(v[6], v[7]);
    const __m256i q0 = _mm256_hadd_epi32(h01, h23), q1 = _mm256_hadd_epi32(h45, h67);
    return _mm256_add_epi32(_mm256_permute2x128_si256(q0, q1, 0x20),
                            _mm256_permute2x128_si256(q0, q1, 0x31));
}

__attribute__((target("avx2"))) uint32_t OrLanes(__m256i v) {
    __m128i s = _mm_or_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_or_si128(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_or_si128(s, _mm_shuffle_epi32(s, 0xB1));
    return uint32_t(_mm_cvtsi128_si32(s));
}

// acc[k] += x[k] * y[k] in each 32-bit lane, for the n pairs.
__attribute__((target("avx2"))) void AddProducts(__m256i* acc, const __m256i* x, const __m256i* y,
                                                 int n) {
    for (int k = 0; k < n; ++k) acc[k] = _mm256_add_epi32(acc[k], _mm256_mullo_epi32(x[k], y[k]));
}

// The eight sums of the lanes of acc, in order.
__attribute__((target("avx2"))) void StoreSums(const __m256i* acc, int32_t* sums) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), SumEach(acc));
}

struct Channels {
    __m256i b[2], g[2], r[2];
};

__attribute__((target("avx2"))) Channels LoadChannels(const uint32_t* pixels) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    Channels out;
    for (int h = 0; h < 2; ++h) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * h));
        out.b[h] = _mm256_and_si256(px, byte);
        out.g[h] = _mm256_and_si256(_mm256_srli_epi32(px, 8), byte);
        out.r[h] = _mm256_and_si256(_mm256_srli_epi32(px, 16), byte);
    }
    return out;
}

__attribute__((target("avx2"))) void BlockSumsLanes(const uint32_t* pixels, BlockSums* out) {
    const Channels c = LoadChannels(pixels);
    __m256i v[8];
    v[0] = _mm256_add_epi32(c.b[0], c.b[1]);
    v[1] = _mm256_add_epi32(c.g[0], c.g[1]);
    v[2] = _mm256_add_epi32(c.r[0], c.r[1]);
    const __m256i* x[3] = {c.b, c.g, c.r};
    const int rows[6] = {0, 0, 0, 1, 1, 2}, cols[6] = {0, 1, 2, 1, 2, 2};
    __m256i last = _mm256_setzero_si256();
    for (int k = 0; k < 6; ++k) {
        const __m256i p = _mm256_add_epi32(_mm256_mullo_epi32(x[rows[k]][0], x[cols[k]][0]),
                                           _mm256_mullo_epi32(x[rows[k]][1], x[cols[k]][1]));
        if (k < 5) {
            v[3 + k] = p;
        } else {
            last = p;
        }
    }
    alignas(32) int32_t sums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), SumEach(v));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rest[8] = {last, zero, zero, zero, zero, zero, zero, zero};
    alignas(32) int32_t more[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(more), SumEach(rest));
    for (int k = 0; k < 3; ++k) out->sum[k] = sums[k];
    for (int k = 0; k < 5; ++k) out->products[k] = sums[3 + k];
    out->products[5] = more[0];
}

// The starts of up to eight blocks, a block in each lane: the same float operations, in the same
// order, as PrincipalAxis; a lane whose rounds end early keeps its axis.
__attribute__((target("avx2"))) void ColorStartsLanes(const uint32_t (*pixels)[16], uint32_t count,
                                                      ColorStart* starts) {
    alignas(32) int32_t cov[6][8] = {};
    const int rows[6] = {0, 0, 0, 1, 1, 2}, cols[6] = {0, 1, 2, 1, 2, 2};
    for (uint32_t b = 0; b < count; ++b) {
        const BlockSums& sums = starts[b].sums;
        BlockSumsLanes(pixels[b], &starts[b].sums);
        for (int k = 0; k < 6; ++k) {
            cov[k][b] = 16 * sums.products[k] - sums.sum[rows[k]] * sums.sum[cols[k]];
        }
    }
    const __m256 unit = _mm256_set1_ps(1.0f / 65536.0f);
    __m256 m[3][3];
    for (int k = 0; k < 6; ++k) {
        const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(cov[k]));
        m[rows[k]][cols[k]] = m[cols[k]][rows[k]] = _mm256_mul_ps(_mm256_cvtepi32_ps(c), unit);
    }
    // widest as in the plain loop: a later diagonal replaces only when strictly larger.
    __m256 wide = m[0][0], v[3] = {m[0][0], m[1][0], m[2][0]};
    for (int c = 1; c < 3; ++c) {
        const __m256 larger = _mm256_cmp_ps(m[c][c], wide, _CMP_GT_OQ);
        wide = _mm256_blendv_ps(wide, m[c][c], larger);
        for (int r = 0; r < 3; ++r) v[r] = _mm256_blendv_ps(v[r], m[r][c], larger);
    }
    const __m256 zero = _mm256_setzero_ps();
    const __m256 spread = _mm256_cmp_ps(wide, zero, _CMP_NEQ_UQ);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 one = _mm256_set1_ps(1.0f);
    __m256 running = spread;
    for (int round = 0; round < POWER_ROUNDS; ++round) {
        __m256 w[3];
        for (int r = 0; r < 3; ++r) {
            const __m256 s =
                _mm256_add_ps(_mm256_mul_ps(m[r][0], v[0]), _mm256_mul_ps(m[r][1], v[1]));
            w[r] = _mm256_add_ps(s, _mm256_mul_ps(m[r][2], v[2]));
        }
        // The magnitudes are finite and not negative zero, so max is the plain loop's choice.
        __m256 largest = _mm256_and_ps(w[0], magnitude);
        largest = _mm256_max_ps(largest, _mm256_and_ps(w[1], magnitude));
        largest = _mm256_max_ps(largest, _mm256_and_ps(w[2], magnitude));
        running = _mm256_and_ps(running, _mm256_cmp_ps(largest, zero, _CMP_NEQ_UQ));
        if (_mm256_movemask_ps(running) == 0) break;
        const __m256 scale = _mm256_div_ps(one, _mm256_blendv_ps(one, largest, running));
        for (int r = 0; r < 3; ++r)
            v[r] = _mm256_blendv_ps(v[r], _mm256_mul_ps(w[r], scale), running);
    }
    alignas(32) float axis[3][8];
    for (int r = 0; r < 3; ++r) _mm256_store_ps(axis[r], v[r]);
    const uint32_t spreadMask = uint32_t(_mm256_movemask_ps(spread));
    for (uint32_t b = 0; b < count; ++b) {
        starts[b].spread = (spreadMask >> b) & 1;
        for (int r = 0; r < 3; ++r) starts[b].axis[r] = axis[r][b];
    }
}

// The same float operations, in the same order, as AxisPosition in each lane.
__attribute__((target("avx2"))) void AxisEndsLanes(const uint32_t* pixels, const float* axis,
                                                   int* low, int* high) {
    const Channels c = LoadChannels(pixels);
    const __m256 v0 = _mm256_set1_ps(axis[0]), v1 = _mm256_set1_ps(axis[1]),
                 v2 = _mm256_set1_ps(axis[2]);
    __m256 t[2];
    for (int h = 0; h < 2; ++h) {
        const __m256 s = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(c.b[h]), v0),
                                       _mm256_mul_ps(_mm256_cvtepi32_ps(c.g[h]), v1));
        t[h] = _mm256_add_ps(s, _mm256_mul_ps(_mm256_cvtepi32_ps(c.r[h]), v2));
    }
    __m256 lo = _mm256_min_ps(t[0], t[1]), hi = _mm256_max_ps(t[0], t[1]);
    lo = _mm256_min_ps(lo, _mm256_permute2f128_ps(lo, lo, 1));
    hi = _mm256_max_ps(hi, _mm256_permute2f128_ps(hi, hi, 1));
    lo = _mm256_min_ps(lo, _mm256_shuffle_ps(lo, lo, 0x4E));
    hi = _mm256_max_ps(hi, _mm256_shuffle_ps(hi, hi, 0x4E));
    lo = _mm256_min_ps(lo, _mm256_shuffle_ps(lo, lo, 0xB1));
    hi = _mm256_max_ps(hi, _mm256_shuffle_ps(hi, hi, 0xB1));
    const uint32_t lowMask =
        uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(t[0], lo, _CMP_EQ_OQ))) |
        (uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(t[1], lo, _CMP_EQ_OQ))) << 8);
    const uint32_t highMask =
        uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(t[0], hi, _CMP_EQ_OQ))) |
        (uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(t[1], hi, _CMP_EQ_OQ))) << 8);
    *low = __builtin_ctz(lowMask);
    *high = __builtin_ctz(highMask);
}

// Blue and red as the two 16-bit halves of each lane, and green alone: each madd then sums the
// squares of two channel differences, exactly.
__attribute__((target("avx2"))) uint32_t ChooseColorLanes(const uint32_t* pixels,
                                                          const uint32_t* palette,
                                                          uint32_t* indices,
                                                          ColorMoments* moments) {
    const __m256i blueRed = _mm256_set1_epi32(0x00FF00FF);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i waTable =
        _mm256_setr_epi32(COLOR_WA[0], COLOR_WA[1], COLOR_WA[2], COLOR_WA[3], 0, 0, 0, 0);
    const __m256i shifts = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
    __m256i paletteBr[4], paletteG[4];
    for (int j = 0; j < 4; ++j) {
        paletteBr[j] = _mm256_set1_epi32(int32_t(palette[j] & 0x00FF00FFu));
        paletteG[j] = _mm256_set1_epi32(int32_t((palette[j] >> 8) & 0xFFu));
    }
    __m256i acc[8];
    for (__m256i& a : acc) a = _mm256_setzero_si256();
    uint32_t word = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * h));
        const __m256i br = _mm256_and_si256(px, blueRed);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(px, 8), byte);
        __m256i best = _mm256_setzero_si256(), index = _mm256_setzero_si256();
        for (int j = 0; j < 4; ++j) {
            const __m256i dbr = _mm256_sub_epi16(br, paletteBr[j]);
            const __m256i dg = _mm256_sub_epi16(g, paletteG[j]);
            const __m256i distance =
                _mm256_add_epi32(_mm256_madd_epi16(dbr, dbr), _mm256_madd_epi16(dg, dg));
            if (j == 0) {
                best = distance;
                continue;
            }
            const __m256i closer = _mm256_cmpgt_epi32(best, distance);
            best = _mm256_min_epi32(best, distance);
            index = _mm256_blendv_epi8(index, _mm256_set1_epi32(j), closer);
        }
        word |= OrLanes(_mm256_sllv_epi32(index, shifts)) << (16 * h);
        const __m256i wa = _mm256_permutevar8x32_epi32(waTable, index);
        const __m256i b = _mm256_and_si256(px, byte);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(px, 16), byte);
        acc[0] = _mm256_add_epi32(acc[0], best);
        acc[1] = _mm256_add_epi32(acc[1], wa);
        const __m256i weights[4] = {wa, wa, wa, wa}, values[4] = {wa, b, g, r};
        AddProducts(acc + 2, weights, values, 4);
    }
    int32_t sums[8];
    StoreSums(acc, sums);
    *indices = word;
    *moments = {sums[1], sums[2], {sums[3], sums[4], sums[5]}};
    return uint32_t(sums[0]);
}

__attribute__((target("avx2"))) uint32_t ChooseAlphaLanes(const uint32_t* pixels,
                                                          const uint32_t* levels,
                                                          const int32_t (*weights)[2],
                                                          uint64_t* codes, AlphaMoments* moments) {
    const __m256i shifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    const __m256i waTable =
        _mm256_setr_epi32(weights[0][0], weights[1][0], weights[2][0], weights[3][0], weights[4][0],
                          weights[5][0], weights[6][0], weights[7][0]);
    const __m256i wbTable =
        _mm256_setr_epi32(weights[0][1], weights[1][1], weights[2][1], weights[3][1], weights[4][1],
                          weights[5][1], weights[6][1], weights[7][1]);
    __m256i level[8];
    for (int j = 0; j < 8; ++j) level[j] = _mm256_set1_epi32(int32_t(levels[j]));
    __m256i acc[8];
    for (__m256i& a : acc) a = _mm256_setzero_si256();
    uint64_t bits = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * h));
        const __m256i alpha = _mm256_srli_epi32(px, 24);
        __m256i best = _mm256_abs_epi32(_mm256_sub_epi32(alpha, level[0]));
        __m256i code = _mm256_setzero_si256();
        for (int j = 1; j < 8; ++j) {
            const __m256i distance = _mm256_abs_epi32(_mm256_sub_epi32(alpha, level[j]));
            const __m256i closer = _mm256_cmpgt_epi32(best, distance);
            best = _mm256_min_epi32(best, distance);
            code = _mm256_blendv_epi8(code, _mm256_set1_epi32(j), closer);
        }
        bits |= uint64_t(OrLanes(_mm256_sllv_epi32(code, shifts))) << (24 * h);
        const __m256i wa = _mm256_permutevar8x32_epi32(waTable, code);
        const __m256i wb = _mm256_permutevar8x32_epi32(wbTable, code);
        const __m256i x[6] = {best, wa, wa, wb, wa, wb}, y[6] = {best, wa, wb, wb, alpha, alpha};
        AddProducts(acc, x, y, 6);
    }
    int32_t sums[8];
    StoreSums(acc, sums);
    *codes = bits;
    *moments = {sums[1], sums[2], sums[3], sums[4], sums[5]};
    return uint32_t(sums[0]);
}

bool HasAvx2() {
    return HasCpuFeature(CPU_AVX2);
}

struct LaneKernels {
    __attribute__((target("avx2"))) static void colorStarts(const uint32_t (*pixels)[16],
                                                            uint32_t count, ColorStart* starts) {
        ColorStartsLanes(pixels, count, starts);
    }
    __attribute__((target("avx2"))) static void axisEnds(const uint32_t* pixels, const float* axis,
                                                         int* low, int* high) {
        AxisEndsLanes(pixels, axis, low, high);
    }
    __attribute__((target("avx2"))) static uint32_t chooseColor(const uint32_t* pixels,
                                                                const uint32_t* palette,
                                                                uint32_t* indices,
                                                                ColorMoments* moments) {
        return ChooseColorLanes(pixels, palette, indices, moments);
    }
    __attribute__((target("avx2"))) static uint32_t chooseAlpha(const uint32_t* pixels,
                                                                const uint32_t* levels,
                                                                const int32_t (*weights)[2],
                                                                uint64_t* codes,
                                                                AlphaMoments* moments) {
        return ChooseAlphaLanes(pixels, levels, weights, codes, moments);
    }
};

// The passes and the lanes compiled as one AVX2 function, so the kernels' sums stay in registers.
// The scalar arithmetic is the plain form's: no fused multiply-add is enabled.
__attribute__((target("avx2"), flatten)) void EncodeRefinedBlocksLanes(D3DFORMAT format,
                                                                       const uint32_t (*pixels)[16],
                                                                       uint32_t count,
                                                                       uint32_t passes,
                                                                       uint8_t* blocks) {
    EncodeRefinedBlocksWith<LaneKernels>(format, pixels, count, passes, blocks);
}

}  // namespace

#else

namespace {
bool HasAvx2() {
    return false;
}
void EncodeRefinedBlocksLanes(D3DFORMAT format, const uint32_t (*pixels)[16], uint32_t count,
                              uint32_t passes, uint8_t* blocks) {
    EncodeRefinedBlocksWith<PlainKernels>(format, pixels, count, passes, blocks);
}
}  // namespace

#endif

void EncodeRefinedBlocksPlain(D3DFORMAT format, const uint32_t (*pixels)[16], uint32_t count,
                              uint32_t passes, uint8_t* blocks) {
    EncodeRefinedBlocksWith<PlainKernels>(format, pixels, count, passes, blocks);
}

bool EncodeRefinedBlocksAvx2(D3DFORMAT format, const uint32_t (*pixels)[16], uint32_t count,
                             uint32_t passes, uint8_t* blocks) {
    if (!HasAvx2()) return false;
    NoteWideForm(CPU_AVX2);
    EncodeRefinedBlocksLanes(format, pixels, count, passes, blocks);
    return true;
}

void EncodeRefinedBlocks(D3DFORMAT format, const uint32_t (*pixels)[16], uint32_t count,
                         uint32_t passes, uint8_t* blocks) {
    if (EncodeRefinedBlocksAvx2(format, pixels, count, passes, blocks)) return;
    EncodeRefinedBlocksPlain(format, pixels, count, passes, blocks);
}
