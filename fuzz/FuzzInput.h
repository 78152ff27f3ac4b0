// fuzz/FuzzInput.h
// Reads choices from the front of a fuzzer's input; once the bytes run out every read gives 0,
// so any input drives a complete run.
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* bytes, size_t count) : data(bytes), size(count) {}

    uint8_t U8() { return offset < size ? data[offset++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
    // A value in [0, bound).
    uint32_t Below(uint32_t bound) { return bound ? U32() % bound : 0; }
    bool Flag() { return U8() & 1; }

    // What is left, for payloads.
    const uint8_t* Rest() const { return data + offset; }
    size_t RestSize() const { return size - offset; }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

// A filter word: a valid type with any flags mostly, USE_DEFAULT sometimes when the caller takes
// it, and any word at all now and then.
inline uint32_t FuzzFilterWord(FuzzInput* in, bool allowDefault) {
    const uint32_t pick = in->Below(16);
    if (pick == 0) return in->U32();
    if (pick == 1 && allowDefault) return 0xFFFFFFFFu;
    return (1 + in->Below(5)) | (in->Below(16) << 16);
}
