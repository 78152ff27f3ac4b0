// surface/LinearTriangleResample.cpp
// Placeholder until the linear and triangle filters land: they decline.
#include "surface/SurfaceBlitter.h"

HRESULT SurfaceBlitter::ResampleLinear2D() {
    return E_FAIL;
}
HRESULT SurfaceBlitter::ResampleLinear3D() {
    return E_FAIL;
}
HRESULT SurfaceBlitter::ResampleTriangle2D() {
    return E_FAIL;
}
HRESULT SurfaceBlitter::ResampleTriangle3D() {
    return E_FAIL;
}
