// texture/JpegIntoTexture.cpp
// The JPEG short path of the texture core. The decoder asks for its destination once the header
// is read; everything up to locking level 0 is then done as the ordinary path does it, in the same
// order, so the device sees the same calls. The level-0 load of the ordinary path would be a
// byte copy of the decoded rows (same size, no key; same format, or colour rows into A8R8G8B8,
// which only sets alpha to 0xFF), so the level receives the same bytes. When a device call fails
// before the stream is decoded, the stream is decoded into a buffer to learn whether the ordinary
// path would have reached that call.
#include "texture/JpegIntoTexture.h"

#include <cstring>

#include "codecs/image/Decoders.h"
#include "codecs/image/JpegInto.h"
#include "gfx/Ref.h"
#include "pixel/FilterWord.h"
#include "pixel/Negotiation.h"
#include "surface/MipLevels.h"
#include "texture/TextureLoading.h"

namespace {

struct DirectLoad {
    const TextureRequest* request;
    TextureLoadPlan plan;
    PALETTEENTRY paletteOut[PALETTE_ENTRIES];
    UINT mipLevels = 0;
    D3DFORMAT imageFormat = D3DFMT_UNKNOWN;  // as the decoder describes the stream
    Ref<IDirect3DTexture8> built;
    Ref<IDirect3DTexture8> staging;
    Ref<IDirect3DSurface8> level;
    bool locked = false;
    HRESULT deviceFailure = S_OK;  // a device call that failed before any row was decoded
};

// Whether the ordinary path's level-0 load of the decoded rows into format is a copy that the
// decoder can make itself.
bool DecoderWrites(D3DFORMAT imageFormat, D3DFORMAT format) {
    return format == imageFormat || (imageFormat == D3DFMT_X8R8G8B8 && format == D3DFMT_A8R8G8B8);
}

// Null declines: the conditions of a plain copy do not hold, or a device call failed. Otherwise
// *decodedFormat becomes the level's format.
uint8_t* Prepare(DirectLoad* load, uint32_t width, uint32_t height, D3DFORMAT* decodedFormat,
                 uint32_t* pitch) {
    const D3DFORMAT imageFormat = *decodedFormat;
    const TextureRequest& r = *load->request;
    DecodedImage head;  // the image as the decoder will describe it; it owns nothing
    head.format = imageFormat;
    head.rect = RECT{0, 0, LONG(width), LONG(height)};
    TextureLoadPlan& plan = load->plan;
    PlanTextureLoad(head, r.format, r.filter, r.mipFilter, r.colorKey,
                    r.palette ? load->paletteOut : nullptr, &plan);
    if (plan.colorKey != 0 || !IsValidFilterWord(plan.filter)) return nullptr;

    UINT w = (r.width == 0 || r.width == USE_DEFAULT) ? width : r.width;
    UINT h = (r.height == 0 || r.height == USE_DEFAULT) ? height : r.height;
    UINT levels = r.mipLevels;
    D3DFORMAT format = plan.format;
    // Negotiation only asks the device; the ordinary path asks again.
    if (FAILED(NegotiateTextureRequirements(r.device, &w, &h, &levels, r.usage, &format, r.pool))) {
        return nullptr;
    }
    if (w != width || h != height || !DecoderWrites(imageFormat, format)) return nullptr;
    if (!plan.generate && levels > 1) return nullptr;  // those levels are resampled from the image
    load->mipLevels = levels;

    HRESULT hr = r.device->CreateTexture(w, h, levels, r.usage, format, r.pool, load->built.Out());
    if (SUCCEEDED(hr) && !load->built) hr = E_FAIL;
    if (SUCCEEDED(hr) && r.pool == D3DPOOL_DEFAULT) {
        hr = r.device->CreateTexture(w, h, levels, 0, format, D3DPOOL_SYSTEMMEM,
                                     load->staging.Out());
        if (SUCCEEDED(hr) && !load->staging) hr = E_FAIL;
    }
    IDirect3DTexture8* target = load->staging ? load->staging.Get() : load->built.Get();
    if (SUCCEEDED(hr)) hr = target->GetSurfaceLevel(0, load->level.Out());
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(hr)) {
        D3DSURFACE_DESC desc = {};
        load->level->GetDesc(&desc);
        const RECT rect = {0, 0, LONG(desc.Width), LONG(desc.Height)};
        hr = load->level->LockRect(&locked, &rect, 0);
    }
    if (FAILED(hr)) {
        load->deviceFailure = hr;
        return nullptr;
    }
    load->locked = true;
    load->imageFormat = imageFormat;
    *decodedFormat = format;
    *pitch = uint32_t(locked.Pitch);
    return static_cast<uint8_t*>(locked.pBits);
}

uint8_t* PrepareThunk(void* context, uint32_t width, uint32_t height, D3DFORMAT* format,
                      uint32_t* pitch) {
    return Prepare(static_cast<DirectLoad*>(context), width, height, format, pitch);
}

// What DecodeImage writes into info for a one-level image.
void FillInfo(ImageInfo* info, uint32_t width, uint32_t height, D3DFORMAT format) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    info->width = width;
    info->height = height;
    info->depth = 1;
    info->mipLevels = 1;
    info->format = format;
}

// The rest of the ordinary path once level 0 holds the picture.
HRESULT Finish(DirectLoad* load) {
    const TextureRequest& r = *load->request;
    IDirect3DTexture8* target = load->staging ? load->staging.Get() : load->built.Get();
    if (load->plan.generate && load->mipLevels > 1) {
        const HRESULT hr = GenerateMipLevels(target, load->plan.palette, 0, load->plan.mipFilter);
        if (FAILED(hr)) return hr;
    }
    if (load->staging) {
        const HRESULT hr = r.device->UpdateTexture(load->staging.Get(), load->built.Get());
        if (FAILED(hr)) return hr;
    }
    *r.texture = load->built.Detach();
    return S_OK;
}

}  // namespace

bool TextureFromJpegIntoLevelZero(const TextureRequest& request, HRESULT* result) {
    DirectLoad load;
    load.request = &request;
    const JpegDestination destination = {PrepareThunk, &load};
    const HRESULT decoded =
        DecodeJpegInto(static_cast<const uint8_t*>(request.data), request.size, destination);
    if (load.locked) load.level->UnlockRect();
    load.level.Reset();

    if (decoded == S_OK) {
        D3DSURFACE_DESC desc = {};
        load.built->GetLevelDesc(0, &desc);
        FillInfo(request.info, desc.Width, desc.Height, load.imageFormat);
        if (request.palette) std::memcpy(request.palette, load.paletteOut, sizeof load.paletteOut);
        *result = Finish(&load);
        return true;
    }
    load.staging.Reset();
    load.built.Reset();
    if (decoded != S_FALSE || load.deviceFailure == S_OK) return false;

    // The ordinary path would have failed at the same device call if the stream decodes (no
    // decoder before the JPEG one accepts a JPEG stream).
    DecodedImage image;
    if (FAILED(DecodeJpeg(&image, static_cast<const uint8_t*>(request.data), request.size))) {
        return false;
    }
    FillInfo(request.info, uint32_t(image.rect.right), uint32_t(image.rect.bottom), image.format);
    if (request.palette) std::memcpy(request.palette, load.paletteOut, sizeof load.paletteOut);
    *result = load.deviceFailure;
    return true;
}
