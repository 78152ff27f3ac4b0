// cli/DeviceProfiles.h
// The devices a conversion can be made for: a few built in by name, or a profile file. A profile
// file is text, one setting a line, '#' starting a comment:
//
//   base small-card                      start from a built-in profile (else from nothing)
//   caps pow2 mipmap cubemap ...         capabilities, added to the base's
//   max-size 1024 1024                   largest texture width and height
//   max-volume 128                       largest volume extent
//   max-aspect 4                         largest width:height ratio, 0 for no limit
//   texture A8R8G8B8 DXT1 ...            formats accepted for textures ("none" clears the list)
//   cube R5G6B5 ...                      formats accepted for cube textures
//   volume L8 ...                        formats accepted for volume textures
//   all DXT1 ...                         formats accepted for all three
//   display X8R8G8B8                     the display mode's format
//
// Capability words: pow2, square-only, mipmap, cubemap, cube-pow2, mip-cube, volume,
// volume-pow2, mip-volume.
#pragma once

#include <string>

#include "gfx/soft/SoftRuntime.h"

struct DeviceProfile {
    std::string name;
    soft::Profile profile;
};

// The built-in names, separated by spaces.
std::string BuiltInProfileNames();
// A built-in profile by name, or else the named profile file. False with a message naming the
// file, the line and the fault when neither works.
bool LoadDeviceProfile(const std::string& nameOrFile, DeviceProfile* out, std::string* error);
