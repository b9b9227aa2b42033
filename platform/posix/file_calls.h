#pragma once

// For the POSIX sources only: the few calls every part of them needs, each
// written once.

#include <cstddef>
#include <string>

#include <sys/stat.h>

namespace mirvex::platform {

// Writes the whole buffer at the file's offset, going on after short counts
// and interruptions. False, with `error` set, when the system refuses.
bool WriteAll(int fd, const char* data, std::size_t length, int& error);

// Renames `from` in `fromFd` to `to` in `toFd`, never replacing what stands
// at `to`: then it fails with EEXIST. Where the file system cannot promise
// that in one step, it looks first and renames then (a small window).
int RenameWithoutReplacing(int fromFd, const char* from, int toFd, const char* to);

// Makes what was written to the file `fd` durable (its data and what is
// needed to read it back) before anything that it guards is done. False,
// with errno set, when the system could not.
bool SyncFile(int fd);

// Makes the names last added to or taken from the folder `dirFd` (held in
// any way, O_PATH too) durable, so that a rename or a new name there cannot
// be lost behind a later change in a power cut.
void SyncFolder(int dirFd);

// Whether one flush of the whole file system that holds `fd` (held in any
// way) makes durable everything written there, contents and names alike,
// as the flushes of each file and folder would: so on the local disk file
// systems known to do it (ext2/3/4, XFS, Btrfs, F2FS) and on tmpfs, which
// keeps nothing over a power cut anyway. A network or user-space file
// system may flush less for the whole than for one file: there each file
// and folder is flushed on its own.
bool FlushesAsWhole(int fd);

// Flushes the whole file system that holds `fd` (an open file, or a folder
// held in any way), and says whether it went well: a write to any of its
// files that failed after the fact fails this, as it would fail that file's
// own flush.
bool SyncFileSystem(int fd);

// Whether a copy into the folder `dirFd` makes what its rename depends on
// durable with one flush of the whole file system (SyncFileSystem) instead
// of a flush for each part: where that is sound (FlushesAsWhole), and only
// for a copy that keeps the file it replaces in the trash, which saves the
// flushes of the trash's record, its folder and the second name with the
// content's and the journal line's. Two flushes, as a copy that deletes or
// creates needs, cost less than one of the whole file system, which also
// writes out whatever else is waiting there.
bool CopyFlushesAsWhole(int dirFd, bool keepsReplaced);

// At most `length` bytes of a file name, never cut inside a UTF-8
// character.
std::string ShortenedName(const std::string& name, std::size_t length);

// Whether two statuses are of one file.
inline bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace mirvex::platform
