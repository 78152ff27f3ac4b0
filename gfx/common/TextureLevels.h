// gfx/common/TextureLevels.h
// The levels of a texture as both runtimes keep them: every face's chain laid out one after the
// other in one block of memory, and the part of a lock that does not depend on where the level
// lives. Where the memory comes from and what a lock or unlock does beyond that is each runtime's.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "gfx/D3D8.h"
#include "gfx/common/Storage.h"
#include "gfx/common/Textures.h"

namespace gfxcommon {

// What every level of every face is: its layout, its memory (null where the runtime keeps none)
// and its lock. A runtime derives its own level from it with what else it tracks.
struct LevelBase {
    LevelLayout layout;
    uint8_t* bits = nullptr;
    bool locked = false;
    bool readOnly = false;
};

// Device: the runtime's device; Level: its level, derived from LevelBase.
template <typename Device, typename Level>
class TextureLevels : public TextureDescription<Device> {
public:
    Level& LevelAt(uint32_t face, uint32_t level) {
        return levels[face * this->levelCount + level];
    }
    const Level& LevelAt(uint32_t face, uint32_t level) const {
        return levels[face * this->levelCount + level];
    }

    const StorageUnit* unit = nullptr;

protected:
    // Lays out levelCount levels for each of faceCount faces, face by face, of a chain whose top
    // level has the given size; *bytes: the memory they take together. Needs the description
    // (DescribeTexture) of a storable format. False, with *bytes untouched, when memory runs out or
    // a size does not fit.
    bool LayOutLevels(uint32_t width, uint32_t height, uint32_t depth, uint64_t* bytes) {
        unit = FindStorageUnit(this->format);
        const uint32_t count = LevelTotal();
        std::unique_ptr<Level[]> made(new (std::nothrow) Level[count]);
        if (!made) return false;
        uint64_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (!AppendLevelLayout(*unit, width, height, depth, i % this->levelCount, &offset,
                                   &made[i].layout)) {
                return false;
            }
        }
        levels = std::move(made);
        *bytes = offset;
        return true;
    }

    // Points every level at its place in memory, which holds what LayOutLevels counted.
    void PlaceLevels(uint8_t* memory) {
        for (uint32_t i = 0; i < LevelTotal(); ++i) {
            levels[i].bits = memory + levels[i].layout.offset;
        }
    }

    uint32_t LevelTotal() const { return this->faceCount * this->levelCount; }

    // Locks a level that has memory: all of it when region is null. mark(level) records what the
    // runtime tracks of the lock once it is taken. A second lock and invalid regions are refused
    // with D3DERR_INVALIDCALL, leaving level and outputs alone; slicePitch may be null.
    template <typename Mark>
    HRESULT LockLevelBits(Level& level, const Region* region, void** bits, INT* pitch,
                          INT* slicePitch, Mark mark) {
        if (level.locked) return D3DERR_INVALIDCALL;
        uint64_t offset = 0;
        if (region) {
            if (!IsValidRegion(*unit, level.layout, *region)) return D3DERR_INVALIDCALL;
            offset = RegionOffset(*unit, level.layout, *region);
        }
        level.locked = true;
        mark(level);
        *bits = level.bits + offset;
        *pitch = INT(level.layout.pitch);
        if (slicePitch) *slicePitch = INT(level.layout.slicePitch);
        return D3D_OK;
    }

    std::unique_ptr<Level[]> levels;
};

}  // namespace gfxcommon
