// Tessary.h (installed as tessary/Tessary.h)
// Every public header of the library and the software device in one include: the device
// interfaces and types, the software runtime and its one-call devices, the filter word and
// defaults, decoding, negotiation, surface, volume, texture and cube texture loading, mip
// generation and the texts of result codes.
#pragma once

#include "codecs/image/DecodedImage.h"
#include "gfx/D3D8.h"
#include "gfx/Ref.h"
#include "gfx/soft/HeadlessDevice.h"
#include "gfx/soft/SoftRuntime.h"
#include "pixel/Negotiation.h"
#include "pixel/PixelRegion.h"
#include "platform/Win32Types.h"
#include "surface/MipLevels.h"
#include "surface/SurfaceCompress.h"
#include "surface/SurfaceLoad.h"
#include "texture/CubeTextureFromFile.h"
#include "texture/DdsWriter.h"
#include "texture/ResultText.h"
#include "texture/SurfaceFromFile.h"
#include "texture/TextureFromFile.h"
