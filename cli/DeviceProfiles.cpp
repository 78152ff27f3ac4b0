// cli/DeviceProfiles.cpp
// Built-in device profiles and the reader of profile files.
#include "cli/DeviceProfiles.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "cli/FormatNames.h"

namespace {

// Must match a row of BUILT_IN_PROFILES: LoadDeviceProfile puts it in place of an empty name, and
// a word missing from that table would be tried as a file path.
constexpr const char* DEFAULT_PROFILE_NAME = "all";

// A device that takes every format for every kind at any size up to the decoders' limit, and
// mip chains of any size, so that the image decides everything.
soft::Profile AllFormatsDevice() {
    soft::Profile p = soft::AllFormatsProfile();
    // Assigned rather than OR-ed, so the words are exactly these. Neither POW2 nor SQUAREONLY is
    // among them, which is what lets an image such as 300 x 200 keep its size.
    p.caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                         D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                         D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                         D3DPTEXTURECAPS_MIPVOLUMEMAP;
    p.caps.MaxTextureWidth = 32768;
    p.caps.MaxTextureHeight = 32768;
    p.caps.MaxVolumeExtent = 2048;
    p.useDesktopMode = false;
    return p;
}

// An early card: 256 x 256 power-of-two textures, 16-bit formats only, no volumes.
soft::Profile SmallCardDevice() {
    soft::Profile p = soft::DefaultProfile();
    p.caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 |
                         D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                         D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2;
    p.caps.MaxTextureWidth = 256;
    p.caps.MaxTextureHeight = 256;
    p.caps.MaxVolumeExtent = 0;
    // The default profile's plain-usage formats are dropped for every kind first, because Accept
    // only adds. Volumes are not refilled below, so this card takes no volume format.
    for (uint32_t kind = 0; kind < soft::KIND_COUNT; ++kind) {
        p.accepted[kind][soft::USAGE_KIND_NONE] = soft::FormatSet();
    }
    for (soft::ResourceKind kind : {soft::KIND_TEXTURE, soft::KIND_CUBE}) {
        for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}) {
            p.Accept(kind, 0, f);
        }
    }
    p.useDesktopMode = false;
    p.displayMode.Format = D3DFMT_R5G6B5;
    return p;
}

// A mid-range card: 2048 x 2048 power-of-two textures, 32- and 16-bit colour, DXT, luminance and
// one bump-map format.
soft::Profile MidRangeDevice() {
    // Unlike the small card, this one keeps what the default profile already accepts and adds the
    // formats below to it for all kinds, volumes included.
    soft::Profile p = soft::DefaultProfile();
    p.caps.MaxTextureWidth = 2048;
    p.caps.MaxTextureHeight = 2048;
    p.caps.MaxVolumeExtent = 256;
    p.caps.MaxTextureAspectRatio = 8;
    for (uint32_t kind = 0; kind < soft::KIND_COUNT; ++kind) {
        for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_L8, D3DFMT_A8L8,
                            D3DFMT_A8, D3DFMT_V8U8}) {
            p.Accept(soft::ResourceKind(kind), 0, f);
        }
    }
    p.useDesktopMode = false;
    return p;
}

// Nothing accepted and no capabilities, for profile files without a base.
soft::Profile EmptyDevice() {
    // Only the capability word and the accepted formats are cleared. The size limits and display
    // format stay those of the default profile until a setting changes them.
    soft::Profile p = soft::DefaultProfile();
    p.caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE;
    for (uint32_t kind = 0; kind < soft::KIND_COUNT; ++kind) {
        // Every usage is emptied here, not just USAGE_KIND_NONE, so nothing of the default
        // profile's format lists survives.
        for (uint32_t usage = 0; usage < soft::USAGE_KIND_COUNT; ++usage) {
            p.accepted[kind][usage] = soft::FormatSet();
        }
    }
    p.useDesktopMode = false;
    return p;
}

// Holds a maker function rather than a finished profile, so each lookup builds a fresh one that
// the caller may change freely.
struct BuiltIn {
    const char* name;
    soft::Profile (*make)();
};
// The one list behind name lookup, the "base" setting and the names printed in messages, which
// appear in this order.
constexpr BuiltIn BUILT_IN_PROFILES[] = {
    {"all", AllFormatsDevice},
    {"small-card", SmallCardDevice},
    {"mid-range", MidRangeDevice},
};

// Names match exactly, case included. *out is overwritten whole on a match and left alone
// otherwise.
bool FindBuiltIn(const std::string& name, soft::Profile* out) {
    for (const BuiltIn& b : BUILT_IN_PROFILES) {
        if (name == b.name) {
            *out = b.make();
            return true;
        }
    }
    return false;
}

struct CapWord {
    const char* word;
    DWORD bits;
};
constexpr CapWord CAP_WORDS[] = {
    {"pow2", D3DPTEXTURECAPS_POW2},
    {"square-only", D3DPTEXTURECAPS_SQUAREONLY},
    {"mipmap", D3DPTEXTURECAPS_MIPMAP},
    {"cubemap", D3DPTEXTURECAPS_CUBEMAP},
    {"cube-pow2", D3DPTEXTURECAPS_CUBEMAP_POW2},
    {"mip-cube", D3DPTEXTURECAPS_MIPCUBEMAP},
    {"volume", D3DPTEXTURECAPS_VOLUMEMAP},
    {"volume-pow2", D3DPTEXTURECAPS_VOLUMEMAP_POW2},
    {"mip-volume", D3DPTEXTURECAPS_MIPVOLUMEMAP},
};

// Takes the next word as a decimal number that fits 32 bits. The whole word must be digits to its
// end: "256x256" stops at the x and is refused, and so is 4294967296.
bool ReadNumber(std::istringstream& words, uint32_t* out) {
    std::string word;
    if (!(words >> word)) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str(), &end, 10);
    if (word.empty() || *end != 0 || value > 0xFFFFFFFFul) return false;
    *out = uint32_t(value);
    return true;
}

// Reads a list of format names into the kinds given; "none" empties them first.
bool ReadFormats(std::istringstream& words, soft::Profile* p,
                 std::initializer_list<soft::ResourceKind> kinds, std::string* fault) {
    std::string word;
    bool any = false;
    while (words >> word) {
        any = true;
        if (word == "none") {
            // Takes effect at its place in the line: "texture none DXT1" leaves only DXT1, while
            // "texture DXT1 none" leaves nothing. Without it the listed formats join those already
            // accepted. Sets for other usages are not touched.
            for (soft::ResourceKind k : kinds) p->accepted[k][soft::USAGE_KIND_NONE] = {};
            continue;
        }
        D3DFORMAT format;
        if (!ParseFormatName(word, &format)) {
            *fault = "unknown format \"" + word + "\"";
            return false;
        }
        // Formats before a bad word are already in *p when the line fails, so the caller must
        // discard the profile on false.
        for (soft::ResourceKind k : kinds) p->Accept(k, 0, format);
    }
    if (!any) *fault = "no formats listed";
    return any;
}

// One line of a profile file; false with the fault described.
bool ReadSetting(const std::string& key, std::istringstream& words, soft::Profile* p,
                 std::string* fault) {
    if (key == "base") {
        std::string name;
        // Replaces the whole profile, so any setting on an earlier line is lost; "base" has to
        // come before the lines that adjust it.
        if (!(words >> name) || !FindBuiltIn(name, p)) {
            *fault = "base must be one of: " + BuiltInProfileNames();
            return false;
        }
        return true;
    }
    if (key == "caps") {
        std::string word;
        while (words >> word) {
            bool known = false;
            for (const CapWord& c : CAP_WORDS) {
                if (word == c.word) {
                    // Bits can only be added: after "base small-card" the pow2 restriction stays
                    // whatever this line lists.
                    p->caps.TextureCaps |= c.bits;
                    known = true;
                }
            }
            if (!known) {
                *fault = "unknown capability \"" + word + "\"";
                return false;
            }
        }
        return true;
    }
    if (key == "max-size") {
        uint32_t w, h;
        // The tests run left to right, so w and h are compared with 0 only once both have been
        // read. "max-size 1024" fails at the second read.
        if (!ReadNumber(words, &w) || !ReadNumber(words, &h) || w == 0 || h == 0) {
            *fault = "max-size needs a width and a height above 0";
            return false;
        }
        p->caps.MaxTextureWidth = w;
        p->caps.MaxTextureHeight = h;
        return true;
    }
    if (key == "max-volume" || key == "max-aspect") {
        uint32_t n;
        // Zero is allowed here, unlike in max-size: it means no limit for max-aspect.
        if (!ReadNumber(words, &n)) {
            *fault = key + " needs a number";
            return false;
        }
        (key == "max-volume" ? p->caps.MaxVolumeExtent : p->caps.MaxTextureAspectRatio) = n;
        return true;
    }
    if (key == "texture") return ReadFormats(words, p, {soft::KIND_TEXTURE}, fault);
    if (key == "cube") return ReadFormats(words, p, {soft::KIND_CUBE}, fault);
    if (key == "volume") return ReadFormats(words, p, {soft::KIND_VOLUME}, fault);
    if (key == "all") {
        return ReadFormats(words, p, {soft::KIND_TEXTURE, soft::KIND_CUBE, soft::KIND_VOLUME},
                           fault);
    }
    if (key == "display") {
        std::string word;
        D3DFORMAT format;
        // Format is set only when the name parses, so the comparison with the three display
        // formats must stay last.
        if (!(words >> word) || !ParseFormatName(word, &format) ||
            (format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5 && format != D3DFMT_X1R5G5B5)) {
            *fault = "display must be X8R8G8B8, R5G6B5 or X1R5G5B5";
            return false;
        }
        p->displayMode.Format = format;
        return true;
    }
    *fault = "unknown setting \"" + key + "\"";
    return false;
}

}  // namespace

std::string BuiltInProfileNames() {
    std::string out;
    for (const BuiltIn& b : BUILT_IN_PROFILES) {
        if (!out.empty()) out += ' ';
        out += b.name;
    }
    return out;
}

// Built-in names are tried first and hide a file of the same name; a path such as "./all" still
// reaches the file. *out is written only on success.
bool LoadDeviceProfile(const std::string& nameOrFile, DeviceProfile* out, std::string* error) {
    const std::string name = nameOrFile.empty() ? DEFAULT_PROFILE_NAME : nameOrFile;
    if (FindBuiltIn(name, &out->profile)) {
        out->name = name;
        return true;
    }
    std::ifstream in(name);
    if (!in) {
        *error = name + ": not a built-in device (" + BuiltInProfileNames() +
                 ") and not a readable profile file";
        return false;
    }
    // Settings go into a local profile, so a file that fails halfway leaves the caller's
    // untouched.
    soft::Profile p = EmptyDevice();
    std::string line;
    // Blank and comment lines are counted too, so the number matches what an editor shows. A third
    // line "caps pow3" in card.txt gives: card.txt:3: unknown capability "pow3".
    for (uint32_t number = 1; std::getline(in, line); ++number) {
        // Cut before the line is split into words, so a comment may follow a setting: "caps pow2 #
        // old" is read as "caps pow2".
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        std::string fault;
        if (!ReadSetting(key, words, &p, &fault)) {
            *error = name + ":" + std::to_string(number) + ": " + fault;
            return false;
        }
    }
    // The loop ends the same way at the end of the file and on a read error; bad() tells them
    // apart, so a partly read profile is not taken for a complete one.
    if (in.bad()) {
        *error = name + ": cannot be read";
        return false;
    }
    out->name = name;
    out->profile = p;
    return true;
}
