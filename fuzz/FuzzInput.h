// fuzz/FuzzInput.h
// Reads choices from the front of a fuzzer's input; once the bytes run out every read gives 0,
// so any input drives a complete run.
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* bytes, size_t count) : data(bytes), size(count) {}

    uint8_t U8() {
        ++wanted;
        return offset < size ? data[offset++] : 0;
    }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
    // A value in [0, bound), from as few bytes as the bound needs, so a short option block
    // still reaches every option.
    uint32_t Below(uint32_t bound) {
        if (bound == 0) return 0;
        if (bound <= 0x100) return U8() % bound;
        if (bound <= 0x10000) return U16() % bound;
        return U32() % bound;
    }
    // Bytes asked for so far, including those past the end.
    size_t Wanted() const { return wanted; }
    bool Flag() { return U8() & 1; }

    // What is left, for payloads.
    const uint8_t* Rest() const { return data + offset; }
    size_t RestSize() const { return size - offset; }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
    size_t wanted = 0;
};

// A filter word: a valid type with any flags mostly, USE_DEFAULT sometimes when the caller takes
// it, and any word at all now and then.
inline uint32_t FuzzFilterWord(FuzzInput* in, bool allowDefault) {
    const uint32_t pick = in->Below(16);
    if (pick == 0) return in->U32();
    if (pick == 1 && allowDefault) return 0xFFFFFFFFu;
    return (1 + in->Below(5)) | (in->Below(16) << 16);
}
