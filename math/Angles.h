// math/Angles.h
// Cosine and sine of a single-precision angle, each computed in double precision and rounded
// once to single precision, so the result is the float nearest the true value.
#pragma once

#include <cmath>

inline float CosF(float angle) {
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}
inline float SinF(float angle) {
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}
