// pixel/PackedLayouts.h
// Layouts of the eleven RGB and alpha formats: unit bytes, then (shift, bits) of red, green, blue
// and alpha. A lacking channel decodes as 1.0 and is not stored, so x bits read as nothing and
// are written as zero; R8G8B8 is blue, green, red in three bytes, that is one 24-bit unit.
#pragma once

#include "pixel/CodecRows.h"

inline constexpr PackedLayout LAYOUT_R8G8B8 = {3, {16, 8}, {8, 8}, {0, 8}, {0, 0}};
inline constexpr PackedLayout LAYOUT_A8R8G8B8 = {4, {16, 8}, {8, 8}, {0, 8}, {24, 8}};
inline constexpr PackedLayout LAYOUT_X8R8G8B8 = {4, {16, 8}, {8, 8}, {0, 8}, {0, 0}};
inline constexpr PackedLayout LAYOUT_R5G6B5 = {2, {11, 5}, {5, 6}, {0, 5}, {0, 0}};
inline constexpr PackedLayout LAYOUT_X1R5G5B5 = {2, {10, 5}, {5, 5}, {0, 5}, {0, 0}};
inline constexpr PackedLayout LAYOUT_A1R5G5B5 = {2, {10, 5}, {5, 5}, {0, 5}, {15, 1}};
inline constexpr PackedLayout LAYOUT_A4R4G4B4 = {2, {8, 4}, {4, 4}, {0, 4}, {12, 4}};
inline constexpr PackedLayout LAYOUT_R3G3B2 = {1, {5, 3}, {2, 3}, {0, 2}, {0, 0}};
inline constexpr PackedLayout LAYOUT_A8 = {1, {0, 0}, {0, 0}, {0, 0}, {0, 8}};
inline constexpr PackedLayout LAYOUT_A8R3G3B2 = {2, {5, 3}, {2, 3}, {0, 2}, {8, 8}};
inline constexpr PackedLayout LAYOUT_X4R4G4B4 = {2, {8, 4}, {4, 4}, {0, 4}, {0, 0}};
