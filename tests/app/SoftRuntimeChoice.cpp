// tests/app/SoftRuntimeChoice.cpp
// The demonstration's tests look at the software runtime's back buffer: the demonstration's
// start-up is told to take the software runtime wherever a test has not handed it one.
#include <cstdlib>

namespace {

const bool SOFT_RUNTIME_CHOSEN = setenv("TESSARY_DEVICE", "soft", 1) == 0;

}  // namespace
