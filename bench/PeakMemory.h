// bench/PeakMemory.h
// Peak bytes held through operator new (the library's allocations) during a benchmark. Memory
// that libpng, libjpeg or zlib take with malloc is not counted.
#pragma once

#include <cstddef>

// Starts a new count from the bytes live now.
void ResetPeakMemory();
// The most bytes held at once since the reset, beyond those live at the reset.
size_t PeakMemoryBytes();
