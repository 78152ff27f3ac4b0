// bench/PeakMemory.h
// Peak bytes held through operator new (the library's allocations) during a benchmark. Memory
// that libpng, libjpeg or zlib take with malloc is not counted.
#pragma once

#include <cstddef>

void ResetPeakMemory();
size_t PeakMemoryBytes();
