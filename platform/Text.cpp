// platform/Text.cpp
// UTF-16 to UTF-8 conversion and the ASCII case folding that window class and resource names use.
#include "platform/Text.h"

namespace {

// Each pass of the conversion loop decodes one code point, measures it with Utf8Length and, if
// there is a buffer, checks the room before WriteUtf8 stores it. Counting and writing share that
// loop, so a call with null out gives the exact size a second call needs. The string helpers work
// on bytes and keep no state.
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

inline bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

inline uint32_t Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Needs room for Utf8Length(c) bytes at out.
void WriteUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
    } else if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
    } else {
        out[0] = char(0xF0 | (c >> 18));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
    }
}

inline char FoldAscii(char c) {
    // Bytes of multi-byte UTF-8 sequences pass unchanged, so accented letters match only when
    // identical.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

}  // namespace

int64_t Utf16ToUtf8(const char16_t* text, int64_t sourceChars, char* out, uint32_t outBytes,
                    bool replaceInvalid) {
    const bool terminated = sourceChars < 0;
    int64_t written = 0;
    for (int64_t i = 0; terminated || i < sourceChars; ++i) {
        char32_t c = text[i];
        // The next unit exists: a terminated string ends in 0, a counted one is checked.
        const bool pairFollows = IsHighSurrogate(text[i]) && (terminated || i + 1 < sourceChars) &&
                                 IsLowSurrogate(text[i + 1]);
        if (pairFollows) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            if (!replaceInvalid) return -1;
            c = REPLACEMENT_CHARACTER;
        }
        const uint32_t n = Utf8Length(c);
        if (out) {
            // The subtraction is 64-bit and written never passes outBytes, so it cannot wrap. On
            // failure, the characters already stored stay in out, unterminated.
            if (n > outBytes - written) return -2;
            WriteUtf8(c, out + written);
        }
        written += n;
        // Tested after the count, so the terminator is included.
        if (terminated && c == 0) break;
    }
    return written;
}

bool EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b)) return false;
        // The folded bytes matched, so b ends here too.
        if (*a == 0) return true;
    }
}

void CopyTruncated(const char* from, char* to, uint32_t size) {
    if (size == 0) return;
    uint32_t i = 0;
    // Stopping at size - 1 keeps a byte for the terminator; the cut may split a UTF-8 sequence.
    for (; from && i + 1 < size && from[i]; ++i) to[i] = from[i];
    to[i] = 0;
}
