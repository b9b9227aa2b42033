#include "copy_content.h"

#include "copy_moments.h"
#include "fd.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace mirvex::platform {

namespace {

void NoteBlockRead(Stream& stream) {
    if (!stream.blockRead) {
        stream.blockRead = true;
        AtCopyMoment(CopyMoment::FirstBlockRead);
    }
}

// Copies the bytes [from, to) of the source to the same place in the copy,
// by hand. A source that ends before `to` has changed since it was opened.
StreamResult CopyRangeByBuffer(Stream& stream, off_t from, off_t to) {
    constexpr std::size_t kBufferSize = 1 << 20;
    static thread_local std::vector<char> buffer(kBufferSize);
    while (from < to) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(to - from, kBufferSize));
        const ssize_t n =
            RetryOnInterrupt([&] { return ::pread(stream.in, buffer.data(), want, from); });
        if (n < 0) {
            stream.error = errno;
            return StreamResult::ReadFailed;
        }
        if (n == 0)
            return StreamResult::SourceChanged; // it shrank meanwhile
        NoteBlockRead(stream);
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = RetryOnInterrupt([&] {
                return ::pwrite(stream.out, buffer.data() + done,
                                static_cast<std::size_t>(n - done), from + done);
            });
            if (w < 0) {
                stream.error = errno;
                return StreamResult::WriteFailed;
            }
            done += w;
        }
        from += n;
    }
    return StreamResult::Done;
}

// Copies the bytes [from, to) in the kernel where it can.
StreamResult CopyRange(Stream& stream, off_t from, off_t to) {
    while (from < to) {
        off_t inAt = from, outAt = from;
        const auto want = static_cast<std::size_t>(to - from);
        const ssize_t n = ::copy_file_range(stream.in, &inAt, stream.out, &outAt, want, 0);
        if (n > 0) {
            from += n;
            NoteBlockRead(stream);
            continue;
        }
        if (n == 0)
            return StreamResult::SourceChanged; // it shrank meanwhile
        if (errno == EINTR)
            continue;
        // Not offered between these two files: carry on by hand.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM)
            return CopyRangeByBuffer(stream, from, to);
        stream.error = errno;
        // copy_file_range does not say which side failed; a full disk or a
        // quota is the destination's fault, anything else the source's.
        return (stream.error == ENOSPC || stream.error == EDQUOT || stream.error == EFBIG)
                   ? StreamResult::WriteFailed
                   : StreamResult::ReadFailed;
    }
    return StreamResult::Done;
}

} // namespace

StreamResult StreamContent(Stream& stream, off_t size) {
    off_t at = 0;
    while (at < size) {
        const off_t data = ::lseek(stream.in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // nothing but a hole up to the end (or it shrank: checked after)
            // The file system cannot tell holes: copy the rest whole.
            const StreamResult rest = CopyRange(stream, at, size);
            if (rest != StreamResult::Done)
                return rest;
            break;
        }
        if (data >= size)
            break;
        off_t hole = ::lseek(stream.in, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        const StreamResult part = CopyRange(stream, data, hole);
        if (part != StreamResult::Done)
            return part;
        at = hole;
    }
    // A trailing hole, or a file made of holes only.
    if (::ftruncate(stream.out, size) != 0) {
        stream.error = errno;
        return StreamResult::WriteFailed;
    }
    return StreamResult::Done;
}

} // namespace mirvex::platform
