// cli/Info.cpp
// The decoder's view of a file through DecodeImage: size, depth, levels, the faces on its chain
// and the pixel format; the file format from the first bytes, as the decoders recognise them.
#include "cli/Info.h"

#include <cstdio>
#include <cstring>

#include "cli/Conversion.h"
#include "cli/FormatNames.h"
#include "cli/ResultText.h"
#include "codecs/image/DecodedImage.h"

namespace {

// Names the format from the leading bytes alone. TGA has no signature at its start, so it is the
// answer when nothing else fits; that holds only for bytes DecodeImage has accepted, which is why
// the caller decodes first.
const char* FileFormatName(const std::vector<uint8_t>& b) {
    auto starts = [&](const char* magic, size_t n) {
        // Length is checked before comparing, so short files are not read past their end. The
        // count is passed explicitly because the DIB pattern contains zero bytes.
        return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
    };
    if (starts("BM", 2)) return "BMP";
    if (starts("DDS ", 4)) return "DDS";
    if (starts("\xFF\xD8", 2)) return "JPEG";
    if (starts("\x89PNG", 4)) return "PNG";
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6') return "PPM";
    if (starts("\x28\0\0\0", 4)) return "DIB";
    return "TGA";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Six characters and the terminator fit.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

size_t PrintImageInfo(const std::vector<std::string>& files, bool json) {
    size_t failed = 0;
    if (json) std::printf("[");
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        // The comma is written ahead of every entry but the first, so failed and decoded files are
        // separated alike and none trails.
        if (json) std::printf("%s\n  ", i ? "," : "");
        std::vector<uint8_t> bytes;
        std::string error;
        DecodedImage image;
        ImageInfo info;
        bool ok = ReadWholeFile(file, &bytes, &error);
        // DecodeImage takes a 32-bit size; a file of exactly 4 GiB would be passed as 0 bytes.
        if (ok && bytes.size() > 0xFFFFFFFFu) {
            error = file + ": " + DescribeResultCode(E_OUTOFMEMORY);
            ok = false;
        }
        if (ok) {
            const HRESULT hr = DecodeImage(&image, bytes.data(), UINT(bytes.size()), &info);
            if (FAILED(hr)) {
                error = file + ": " + DescribeResultCode(hr);
                ok = false;
            }
        }
        if (!ok) {
            // A failure is counted and the loop moves on, so one bad file does not stop the rest.
            ++failed;
            if (json) {
                std::printf("{\"file\": %s, \"error\": %s}", JsonString(file).c_str(),
                            JsonString(error.substr(error.find(": ") + 2)).c_str());
            } else {
                std::fprintf(stderr, "tessary: %s\n", error.c_str());
            }
            continue;
        }
        // The image itself is the first face and nextFace links the others, so a full cube has
        // five links and counts 6.
        uint32_t faces = 1;
        for (const DecodedImage* f = image.nextFace; f; f = f->nextFace) ++faces;
        const std::string format = FormatName(info.format);
        if (json) {
            std::printf(
                "{\"file\": %s, \"fileFormat\": \"%s\", \"width\": %u, \"height\": %u, "
                "\"depth\": %u, \"levels\": %u, \"faces\": %u, \"format\": \"%s\"}",
                JsonString(file).c_str(), FileFormatName(bytes), info.width, info.height,
                info.depth, info.mipLevels, faces, format.c_str());
        } else {
            std::printf("%s: %s %ux%u, depth %u, %u level%s, %u face%s, %s\n", file.c_str(),
                        FileFormatName(bytes), info.width, info.height, info.depth, info.mipLevels,
                        info.mipLevels == 1 ? "" : "s", faces, faces == 1 ? "" : "s",
                        format.c_str());
        }
    }
    if (json) std::printf("\n]\n");
    return failed;
}
