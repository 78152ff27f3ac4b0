// cli/CommandLine.cpp
// Parsing of the options into the entry points' arguments: sizes, levels, format, filter words
// (type, clamp bits, dither) and the colour key.
#include "cli/CommandLine.h"

#include <cerrno>
#include <cstdlib>

#include "cli/DeviceProfiles.h"
#include "cli/FormatNames.h"
#include "pixel/PixelRegion.h"

namespace {

// Turns the argument list into a CommandLine record, or into an error text and false.
// ParseCommandLine walks the arguments once, handing numbers, sizes, filter names and clamp axes
// to the small parsers here, which report only success or failure; it words the message itself.
// Filter type, clamp and dither are gathered separately and joined into filter words after the
// loop, so their order on the command line does not matter. Checks on the number of inputs also
// wait until the end.
bool ParseUnsigned(const std::string& text, uint32_t* out, int base = 10) {
    // strtoull accepts a sign and would turn "-1" into a huge value, so signs are refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so an old error would otherwise look
    // like a new one.
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, base);
    // Anything left after the digits fails the text, so "12k" is refused rather than read as 12.
    if (*end != 0 || errno != 0 || v > 0xFFFFFFFEull) return false;  // all ones means default
    *out = uint32_t(v);
    return true;
}

// Splits at the first x: "256x128" gives 256 and 128, while "1x2x3" fails because "2x3" is not a
// number. Zero is refused on either side. The outputs may have been written even when the result
// is false.
bool ParseSize(const std::string& text, UINT* w, UINT* h) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseUnsigned(text.substr(0, x), w) && ParseUnsigned(text.substr(x + 1), h) && *w > 0 &&
           *h > 0;
}

// Names match exactly, in lower case. ParseCommandLine takes a type of 0 to mean that none was
// given, so an entry added here needs a nonzero value.
bool ParseFilterType(const std::string& name, DWORD* type) {
    const struct {
        const char* name;
        DWORD type;
    } names[] = {{"none", FILTER_NONE},
                 {"point", FILTER_POINT},
                 {"linear", FILTER_LINEAR},
                 {"triangle", FILTER_TRIANGLE},
                 {"box", FILTER_BOX}};
    for (const auto& n : names) {
        if (name == n.name) {
            *type = n.type;
            return true;
        }
    }
    return false;
}

// "u", "v,w", "u,v,w" into clamp bits.
bool ParseClamp(const std::string& text, DWORD* bits) {
    *bits = 0;
    size_t start = 0;
    // The test is <= so that an empty piece is still looked at: for "u," start becomes 2, equal to
    // the size, and the empty axis is refused. Empty text fails the same way.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        // With no comma left, the count is huge and substr stops at the end of the text.
        const std::string axis = text.substr(start, comma - start);
        if (axis == "u")
            *bits |= FILTER_CLAMP_U;
        else if (axis == "v")
            *bits |= FILTER_CLAMP_V;
        else if (axis == "w")
            *bits |= FILTER_CLAMP_W;
        else
            return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

}  // namespace

// Profile and format names are fetched from their own modules when the text is built, so a name
// added there shows up here without an edit.
std::string UsageText() {
    return "usage: tessary info [--json] FILE...\n"
           "       tessary convert INPUT... [-o OUTPUT] [options]\n"
           "\n"
           "info prints, for each file, what the decoder sees: file format, size, depth,\n"
           "levels, faces and pixel format.\n"
           "\n"
           "convert makes the texture a device would be given and writes it as DDS. INPUT is\n"
           "an image file or a folder of them; OUTPUT is a file for one input, else a folder\n"
           "(default: beside each input).\n"
           "  --size WxH           texture size (default: the image's)\n"
           "  --mips N             mip levels, 0 for the full chain (default: full chain)\n"
           "  --format NAME        pixel format (default: the image's own)\n"
           "  --filter F           filter of the image: none point linear triangle box\n"
           "  --mip-filter F       filter of the mip levels\n"
           "  --clamp AXES         clamp rather than wrap, e.g. u,v or u,v,w\n"
           "  --dither             ordered dither when reducing precision\n"
           "  --quality Q          DXT end points: fast (the library's loaders), high (default,\n"
           "                       refined) or best (refined further)\n"
           "  --key 0xAARRGGBB     colour key: pixels of this colour become transparent black\n"
           "  --cube               the six inputs are cube faces, +x -x +y -y +z -z\n"
           "  --level N, --face F  write level N of face F as PNG instead of DDS\n"
           "  --device NAME|FILE   device profile: " +
           BuiltInProfileNames() +
           " (default: all), or a profile file\n"
           "  -j N                 files converted at once (default: one per core)\n"
           "  -q                   no line per converted file\n"
           "\n"
           "formats: " +
           AllFormatNames() +
           "\n"
           "\n"
           "Exit status: 0 when every file was converted, 1 when any failed, 2 for usage errors.\n";
}

// Starts from a fresh record, so nothing survives from an earlier parse. On false, error holds the
// message and the record may be partly filled.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
    *out = CommandLine();
    if (args.empty()) {
        *error = "no command given";
        return false;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // Help succeeds at once, before the checks for inputs, so it works with no other
        // arguments.
        out->kind = CommandKind::Help;
        return true;
    }
    if (args[0] == "info")
        out->kind = CommandKind::Info;
    else if (args[0] == "convert")
        out->kind = CommandKind::Convert;
    else {
        *error = "unknown command \"" + args[0] + "\"";
        return false;
    }
    const bool convert = out->kind == CommandKind::Convert;
    DWORD filterType = 0, mipFilterType = 0, clamp = 0;
    bool dither = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not see it as an option.
        // Whatever follows is taken, even with a leading dash: "-o -q" names the output "-q".
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *v = args[++i];
            return true;
        };
        // Returns false, so a caller can set the message and leave in one statement.
        auto bad = [&](const std::string& v) {
            *error = "invalid value \"" + v + "\" for " + a;
            return false;
        };
        std::string v;
        // Help counts only where an option is expected: after "-o" it is the output's name, and an
        // error in an earlier argument is reported first.
        if (a == "--help" || a == "-h") {
            out->kind = CommandKind::Help;
            return true;
        } else if (a == "--json" && !convert) {
            // For info, this branch takes everything except help and --json; for convert, it takes
            // what has no leading dash. A lone "-" is kept as an input name in both.
            out->json = true;
        } else if (!convert || a.empty() || a[0] != '-' || a == "-") {
            // Only info gets here with a dashed word, since convert's options go on to the
            // branches below.
            if (a.size() > 1 && a[0] == '-') {
                *error = "unknown option \"" + a + "\"";
                return false;
            }
            out->inputs.push_back(a);
        } else if (a == "-o") {
            if (!value(&out->output)) return false;
        } else if (a == "--size") {
            if (!value(&v)) return false;
            if (!ParseSize(v, &out->options.width, &out->options.height)) return bad(v);
        } else if (a == "--mips") {
            if (!value(&v)) return false;
            // 0 is accepted and asks for the full chain.
            if (!ParseUnsigned(v, &out->options.mipLevels)) return bad(v);
        } else if (a == "--format") {
            if (!value(&v)) return false;
            // Has its own message rather than bad(), so that the valid names can be listed.
            if (!ParseFormatName(v, &out->options.format)) {
                *error = "unknown format \"" + v + "\"; formats: " + AllFormatNames();
                return false;
            }
        } else if (a == "--filter" || a == "--mip-filter") {
            if (!value(&v)) return false;
            // Both options share the parser and differ only in which variable receives the type. A
            // repeated option replaces the earlier choice.
            if (!ParseFilterType(v, a == "--filter" ? &filterType : &mipFilterType)) return bad(v);
        } else if (a == "--clamp") {
            if (!value(&v)) return false;
            if (!ParseClamp(v, &clamp)) return bad(v);
        } else if (a == "--dither") {
            dither = true;
        } else if (a == "--quality") {
            if (!value(&v)) return false;
            if (v == "fast") {
                out->options.quality = DXT_QUALITY_FAST;
            } else if (v == "high") {
                out->options.quality = DXT_QUALITY_HIGH;
            } else if (v == "best") {
                out->options.quality = DXT_QUALITY_BEST;
            } else {
                return bad(v);
            }
        } else if (a == "--key") {
            if (!value(&v)) return false;
            // The prefix is required, so a key written in decimal is refused instead of being read
            // as hexadecimal.
            if (v.rfind("0x", 0) != 0 && v.rfind("0X", 0) != 0) return bad(v);
            uint32_t key;
            // Ten characters are the prefix and eight digits, the most that 32 bits hold.
            // ParseUnsigned refuses all ones, yet opaque white is a valid key, so that value is
            // recognised by its spelling and set by hand.
            if (v.size() > 10 || !ParseUnsigned(v.substr(2), &key, 16)) {
                if (v != "0xFFFFFFFF" && v != "0xffffffff") return bad(v);
                key = 0xFFFFFFFFu;
            }
            out->options.colorKey = key;
        } else if (a == "--cube") {
            out->options.cube = true;
        } else if (a == "--level" || a == "--face") {
            if (!value(&v)) return false;
            if (!ParseUnsigned(v, a == "--level" ? &out->options.level : &out->options.face)) {
                return bad(v);
            }
            // Either option alone switches to writing a single level; the one not given keeps its
            // default.
            out->exportLevel = true;
        } else if (a == "--device") {
            if (!value(&out->device)) return false;
        } else if (a == "-j") {
            if (!value(&v)) return false;
            uint32_t jobs;
            // The parse is tested first, so jobs is not read when it was never set. The range is 1
            // to 1024, so 0 cannot be used to ask for the default.
            if (!ParseUnsigned(v, &jobs) || jobs == 0 || jobs > 1024) return bad(v);
            out->jobs = jobs;
        } else if (a == "-q") {
            out->quiet = true;
        } else {
            *error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    // Inputs and options may be mixed in any order, so this can be judged only after the last
    // argument.
    if (out->inputs.empty()) {
        *error = "no input files";
        return false;
    }
    // The faces are told apart by position alone, so exactly six are needed, in the order the
    // message gives.
    if (out->options.cube && out->inputs.size() != 6) {
        *error = "--cube needs six inputs, +x -x +y -y +z -z";
        return false;
    }
    // A filter word exists once a type, a clamp or dither is asked for; the type then defaults
    // to triangle for the image and box for the levels.
    const DWORD extra = clamp | (dither ? FILTER_DITHER : 0);
    // "--clamp u" alone gives triangle with clamp u for the image and box with clamp u for the
    // levels.
    if (filterType || extra)
        out->options.filter = (filterType ? filterType : FILTER_TRIANGLE) | extra;
    // "--filter point" alone sets no extra bits, so the levels keep the record's default filter.
    if (mipFilterType || extra) {
        out->options.mipFilter = (mipFilterType ? mipFilterType : FILTER_BOX) | extra;
    }
    return true;
}
