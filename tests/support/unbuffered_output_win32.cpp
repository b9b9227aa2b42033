// A test program's standard output goes out unbuffered: a program that ends
// without flushing it (killed, or ended by the system at once) still shows
// which test it was running. The Windows C library buffers a pipe whole and
// has no line buffering.

#include <cstdio>

namespace {

const bool kUnbuffered = [] { return std::setvbuf(stdout, nullptr, _IONBF, 0) == 0; }();

} // namespace
