#pragma once

// For the POSIX sources only: a source's content copied into a new file,
// holes kept, by what is read rather than by the size seen at the open.

#include <sys/types.h>

namespace mirvex::platform {

enum class StreamResult {
    Done,
    ReadFailed,
    WriteFailed,
    SourceChanged, // the source ended before the size it had when opened
};

// The source's content on its way into the copy: the two files, and the
// system's words when a step fails.
struct Stream {
    int in = -1;
    int out = -1;
    int error = 0;
    bool blockRead = false; // the first block has been read
};

// Copies the first `size` bytes of the source to the copy: only the parts
// that hold data, so that the holes of a sparse file stay holes in its copy.
StreamResult StreamContent(Stream& stream, off_t size);

} // namespace mirvex::platform
