// pixel/VectorIntrinsics.h
// The x86 vector intrinsics for the fast rows, included in one place. Elsewhere the header is
// empty and only the plain rows are built.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's 512-bit intrinsics start from a self-initialised "undefined" vector, which its own
// uninitialised-use warnings then report at the header's lines.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
