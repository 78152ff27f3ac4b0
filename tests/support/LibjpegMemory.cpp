// tests/support/LibjpegMemory.cpp
// libjpeg takes its memory from four functions it calls by name; a test binary that defines them
// gives libjpeg the failing allocator's nothrow forms, so allocation sweeps reach libjpeg's own
// memory as well as the decoder's. The memory manager passes the size back on free.
#include <cstddef>
#include <new>

extern "C" {

void* jpeg_get_small(void*, size_t bytes) {
    return ::operator new(bytes ? bytes : 1, std::nothrow);
}
void jpeg_free_small(void*, void* object, size_t) {
    ::operator delete(object);
}
void* jpeg_get_large(void*, size_t bytes) {
    return ::operator new(bytes ? bytes : 1, std::nothrow);
}
void jpeg_free_large(void*, void* object, size_t) {
    ::operator delete(object);
}

}  // extern "C"
