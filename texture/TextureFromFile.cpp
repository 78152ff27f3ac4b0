// texture/TextureFromFile.cpp
// Placeholder until texture creation lands: the demonstration then draws its pieces untextured.
#include "texture/TextureFromFile.h"

HRESULT TextureFromFileA(IDirect3DDevice8*, LPCSTR, IDirect3DTexture8**) {
    return E_NOTIMPL;
}
