// cli/Conversion.h
// One conversion on one device: an image (or six, for a cube) to the texture the device would be
// given, saved as DDS or one level of one face as PNG, and a line saying what was negotiated and
// why. A Converter owns its runtime and device, so each worker thread has its own.
#pragma once

#include <string>
#include <vector>

#include "cli/DeviceProfiles.h"
#include "cli/WorkSharing.h"
#include "gfx/D3D8.h"
#include "gfx/Ref.h"
#include "surface/SurfaceCompress.h"

constexpr uint32_t OPTION_DEFAULT = 0xFFFFFFFFu;  // the library's own choice

// The arguments of the texture entry points, as the command line sets them.
struct ConvertOptions {
    UINT width = OPTION_DEFAULT;
    UINT height = OPTION_DEFAULT;
    UINT mipLevels = OPTION_DEFAULT;  // 0: full chain
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD filter = OPTION_DEFAULT;
    DWORD mipFilter = OPTION_DEFAULT;
    D3DCOLOR colorKey = 0;
    DWORD quality = DXT_QUALITY_HIGH;  // how DXT levels are compressed
    bool cube = false;                 // the inputs are six faces, +x -x +y -y +z -z
    UINT level = 0;                    // exported to PNG
    UINT face = 0;
};

struct ConvertJob {
    std::vector<std::string> inputs;  // one, or six for a cube
    std::string output;
    bool png = false;  // export one level of one face rather than the whole texture as DDS
};

class Converter {
public:
    // False with a reason when no device can be made for the profile.
    bool Open(const DeviceProfile& profile, std::string* error);

    // Converts the job. True with the negotiated result in *report; false with the reason.
    bool Convert(const ConvertJob& job, const ConvertOptions& options, std::string* report,
                 std::string* error);

    // Pieces of later conversions may be shared with idle workers (null: none are).
    void ShareWith(WorkSharing* sharing) { sharing_ = sharing; }

private:
    DeviceProfile device_;
    Ref<IDirect3D8> runtime_;
    Ref<IDirect3DDevice8> device3d_;
    WorkSharing* sharing_ = nullptr;
};

// Reads a whole file; false with a result code's text when it cannot.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
