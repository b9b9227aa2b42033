// Copying one file over another, relative to held folders, never through a
// symbolic link, and never leaving the destination half-written.

#include "copy_content.h"
#include "entry_kind.h"
#include "entry_name.h"
#include "fd.h"
#include "file_calls.h"
#include "file_system.h"
#include "journal_store.h"
#include "native_handle.h"
#include "pending_copy.h"
#include "temporary_files.h"
#include "trash.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace mirvex::platform {

namespace {

CopyOutcome Failed(CopyFailure failure, int error) {
    return CopyOutcome{failure, error != 0 ? ErrnoText(error) : std::string()};
}

// A folder that did not open has nothing in it to read or to replace.
CopyOutcome FolderFailed(CopyFailure failure, const FolderHandle& folder) {
    return folder.Error().empty() ? Failed(failure, ENOENT) : CopyOutcome{failure, folder.Error()};
}

// Whether the source is still the file it was when it was opened, with the
// same size and the same last change: otherwise what was read may be part
// old and part new, or cut short.
bool UnchangedSince(int fd, const struct stat& opened, int& error) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        error = errno;
        return false;
    }
    return SameFile(now, opened) && now.st_size == opened.st_size &&
           now.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == opened.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == opened.st_ctim.tv_nsec;
}

} // namespace

namespace {

// The source, open for reading, and its status.
struct OpenedSource {
    Fd fd;
    struct stat st {};
};

constexpr int kReadFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC;

// Opens for reading the file that the path handle `held` holds, `name` in
// `dirFd`, whose status is `st`: through /proc that very file. Without
// /proc it is opened by its name again, which leaves a moment in which
// another entry may be put there: one that is not the same file is closed
// again unread (but a FIFO's writer has been woken by then).
Fd OpenHeldForReading(int held, int dirFd, const std::string& name, const struct stat& st) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", held);
    Fd fd(RetryOnInterrupt([&] { return ::open(procPath, kReadFlags); }));
    if (fd.Valid() || errno != ENOENT)
        return fd;
    fd.Adopt(RetryOnInterrupt(
        [&] { return ::openat(dirFd, name.c_str(), kReadFlags | O_NOFOLLOW | O_NONBLOCK); }));
    struct stat opened {};
    if (fd.Valid() && (::fstat(fd.Get(), &opened) != 0 || !SameFile(opened, st))) {
        fd.Reset();
        errno = ENOENT; // the file looked at is no longer there
    }
    return fd;
}

// Opens the regular file `name` of `folder` for reading (never through a
// link). What it is is looked at first, through a handle that reads
// nothing: a FIFO opened for reading would wake a writer waiting for its
// reader and swallow its message, and a device may act on being opened.
// Gives the copy's outcome when it ends here.
std::optional<CopyOutcome> OpenSourceFile(const FolderHandle& folder, const std::string& name,
                                          OpenedSource& source) {
    if (!folder.Valid())
        return FolderFailed(CopyFailure::SourceNotOpened, folder);
    if (!IsEntryName(name))
        return Failed(CopyFailure::SourceNotOpened, name.empty() ? ENOENT : EINVAL);
    const int dirFd = NativeHandleAccess::Fd(folder);
    const Fd held(RetryOnInterrupt(
        [&] { return ::openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!held.Valid())
        return Failed(CopyFailure::SourceNotOpened, errno);
    if (::fstat(held.Get(), &source.st) != 0)
        return Failed(CopyFailure::SourceNotOpened, errno);
    if (S_ISLNK(source.st.st_mode))
        return Failed(CopyFailure::SourceNotOpened, ELOOP); // as an open that follows none says
    if (!S_ISREG(source.st.st_mode))
        return Failed(CopyFailure::SourceNotOpened, 0);
    source.fd = OpenHeldForReading(held.Get(), dirFd, name, source.st);
    if (!source.fd.Valid())
        return Failed(CopyFailure::SourceNotOpened, errno);
    return std::nullopt;
}

// What stands at the destination: nothing, or a regular file that may be
// replaced, and its status.
struct Destination {
    bool exists = false;
    struct stat st {};
};

// Looks at `target` in `dirFd`. Gives the copy's outcome when it ends here:
// the destination is not to be written, or is the source itself, which is
// then already its own copy.
std::optional<CopyOutcome> LookAtDestination(int dirFd, const char* target,
                                             const struct stat& source, Destination& destination) {
    struct stat& dst = destination.st;
    if (::fstatat(dirFd, target, &dst, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return Failed(CopyFailure::DestinationNotCreated, errno);
        return std::nullopt;
    }
    destination.exists = true;
    if (!S_ISREG(dst.st_mode))
        return Failed(CopyFailure::DestinationNotAFile, 0); // a link is never written through
    if (SameFile(dst, source))
        return CopyOutcome{};
    if ((dst.st_mode & 0222) == 0)
        return Failed(CopyFailure::DestinationReadOnly, 0);
    if (::faccessat(dirFd, target, R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return Failed(CopyFailure::DestinationReadOnly, errno);
    return std::nullopt;
}

// Writes the source's content and last-write time into `temporary`, a new
// file beside the destination, and gives the finished file's status in
// `written`. Gives the copy's outcome when it ends here. Its content is
// flushed here unless the whole file system is flushed later (`asWhole`).
std::optional<CopyOutcome> WriteCopy(TemporaryFile& temporary, int dirFd, const std::string& name,
                                     const OpenedSource& source, const Destination& destination,
                                     bool asWhole, struct stat& written) {
    // A new file takes the source's permission bits less the umask, which
    // the system applies at creation; an existing one keeps its own.
    if (!temporary.Create(dirFd, name, destination.exists ? 0600 : (source.st.st_mode & 0777)))
        return Failed(CopyFailure::DestinationNotCreated, errno);
    const int out = temporary.Get();
    if (destination.exists) {
        if (::geteuid() == 0)
            (void)::fchown(out, destination.st.st_uid, destination.st.st_gid);
        if (::fchmod(out, destination.st.st_mode & 0777) != 0)
            return Failed(CopyFailure::WriteFailed, errno);
    }
    Stream stream{source.fd.Get(), out};
    switch (StreamContent(stream, source.st.st_size)) {
    case StreamResult::Done:
        break;
    case StreamResult::ReadFailed:
        return Failed(CopyFailure::SourceReadFailed, stream.error);
    case StreamResult::WriteFailed:
        return Failed(CopyFailure::WriteFailed, stream.error);
    case StreamResult::SourceChanged:
        return Failed(CopyFailure::SourceChanged, 0);
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st.st_mtim};
    if (::futimens(out, times) != 0)
        return Failed(CopyFailure::DateNotSet, errno);
    // The content is on the disk before any name points at it: a power loss
    // after the rename never leaves the destination empty or part-written.
    // A write that failed late (a network file system) shows here too.
    if (!asWhole && RetryOnInterrupt([&] { return ::fsync(out); }) != 0)
        return Failed(CopyFailure::WriteFailed, errno);
    if (::fstat(out, &written) != 0)
        return Failed(CopyFailure::WriteFailed, errno);
    // The copy is whole only if the source stayed as it was opened: one
    // written to, cut or grown meanwhile gave a mix, or a part.
    int error = 0;
    if (!UnchangedSince(source.fd.Get(), source.st, error) || written.st_size != source.st.st_size)
        return Failed(error != 0 ? CopyFailure::SourceReadFailed : CopyFailure::SourceChanged,
                      error);
    return std::nullopt;
}

} // namespace

// A copy complete up to its change (see pending_copy.h).
struct PendingCopy::State {
    // Another handle to the destination's folder: the caller may close its
    // own meanwhile. It outlives the temporary file made in it.
    FolderHandle folder;
    std::string name;
    TemporaryFile temporary;
    PlannedCopy planned;
    // Where the file it replaces is kept, when it is kept.
    std::optional<TrashPlace> place;
    // Whether the change replaces a file that stands under the name: not
    // so once a file kept by moving it to the trash has left it.
    bool overExisting = false;
    std::int64_t bytes = 0;
    // Set when a step of the commit failed: the change is not made.
    std::optional<CopyOutcome> failed;

    int FolderFd() const { return NativeHandleAccess::Fd(folder); }
    dev_t FileSystem() const {
        struct stat st {};
        return ::fstat(temporary.Get(), &st) == 0 ? st.st_dev : 0;
    }
    void Fail(CopyOutcome outcome) {
        if (place)
            place->GiveBack();
        failed = std::move(outcome);
    }
};

PendingCopy::PendingCopy() = default;
PendingCopy::PendingCopy(std::unique_ptr<State> state) : state_(std::move(state)) {}
PendingCopy::~PendingCopy() = default;
PendingCopy::PendingCopy(PendingCopy&& other) noexcept = default;
PendingCopy& PendingCopy::operator=(PendingCopy&& other) noexcept = default;

bool PendingCopy::CanWait() const {
    return state_ != nullptr && !state_->temporary.Named();
}

std::int64_t PendingCopy::Bytes() const {
    return state_ != nullptr ? state_->bytes : 0;
}

std::size_t MostWaitingCopies() {
    // A waiting copy holds its content's file, its folder and, when it keeps
    // the file it replaces, the trash's two folders and the file's folder
    // again. Half of what the process may open is left for the rest of the
    // run.
    static_assert(kMostDescriptorsPerWaitingCopy >= 5);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 256;
    return std::max<std::size_t>(1, static_cast<std::size_t>(limit.rlim_cur) / 2 /
                                        kMostDescriptorsPerWaitingCopy);
}

namespace {

// Starts the copy; `waits` leaves what its change depends on to the flush
// of CommitCopies, shared with other copies, instead of its own.
StartedCopy Start(const FolderHandle& destinationFolder, const std::string& destinationName,
                  const FolderHandle& sourceFolder, const std::string& sourceName,
                  ReplacedFiles replaced, const NoteFirst& noteFirst, bool waits) {
    const auto ended = [](CopyOutcome outcome) { return StartedCopy{std::move(outcome), {}}; };
    OpenedSource source;
    if (auto failed = OpenSourceFile(sourceFolder, sourceName, source))
        return ended(*failed);
    if (!destinationFolder.Valid())
        return ended(FolderFailed(CopyFailure::DestinationNotCreated, destinationFolder));
    if (!IsEntryName(destinationName))
        return ended(
            Failed(CopyFailure::DestinationNotCreated, destinationName.empty() ? ENOENT : EINVAL));
    auto state = std::make_unique<PendingCopy::State>();
    state->folder = AnotherHandle(destinationFolder);
    if (!state->folder.Valid())
        return ended(FolderFailed(CopyFailure::DestinationNotCreated, state->folder));
    state->name = destinationName;
    const int dirFd = state->FolderFd();
    const char* target = destinationName.c_str();
    Destination destination;
    if (auto failed = LookAtDestination(dirFd, target, source.st, destination))
        return ended(*failed);

    // Copies that wait flush their file system once for all of them, which
    // pays whatever they replace; one alone does so only where it saves
    // flushes of the trash's steps (CopyFlushesAsWhole).
    const bool keeps = destination.exists && replaced == ReplacedFiles::Trash;
    const bool asWhole = waits ? FlushesAsWhole(dirFd) : CopyFlushesAsWhole(dirFd, keeps);
    struct stat written {};
    if (auto failed = WriteCopy(state->temporary, dirFd, destinationName, source, destination,
                                asWhole, written))
        return ended(*failed);
    // The destination must still be the file that was compared: a link or
    // another file put there meanwhile is not replaced.
    struct stat now {};
    const bool stillThere = ::fstatat(dirFd, target, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (destination.exists && (!stillThere || !SameFile(now, destination.st)))
        return ended(Failed(CopyFailure::ReplaceFailed, stillThere ? EEXIST : ENOENT));

    PlannedCopy& planned = state->planned;
    planned.replacing = destination.exists;
    planned.flushesFileSystem = asWhole; // the journal leaves its entry to it
    planned.waits = waits;
    planned.written = IdentityFrom(written, state->temporary.Get(), "");
    if (destination.exists)
        planned.replaced = IdentityFrom(destination.st, dirFd, target);
    state->bytes = written.st_size;
    state->overExisting = destination.exists;
    if (keeps) {
        state->place.emplace(state->folder, destinationName,
                             asWhole ? TrashPlace::Flush::ByCaller : TrashPlace::Flush::EachStep);
        if (!state->place->Reserved())
            return ended(CopyOutcome{CopyFailure::NotTrashed, state->place->Reservation().detail});
        planned.kept = state->place->Token();
    }
    if (noteFirst) {
        if (const Noted noted = noteFirst(planned); !noted)
            return ended(CopyOutcome{CopyFailure::NotNoted, noted.error().words});
    }
    return StartedCopy{std::nullopt, PendingCopy(std::move(state))};
}

// Keeps the file the copy replaces in the trash, where the file system
// allows as a second name, so that the rename leaves it alive there. A
// file that is to be deleted must still be the one compared: one written
// or swapped in since the copy started is not replaced.
void KeepReplaced(PendingCopy::State& copy) {
    if (!copy.place) {
        if (!copy.planned.replacing || !copy.planned.waits)
            return;
        struct stat now {};
        const char* name = copy.name.c_str();
        if (::fstatat(copy.FolderFd(), name, &now, AT_SYMLINK_NOFOLLOW) != 0)
            return copy.Fail(Failed(CopyFailure::ReplaceFailed, errno));
        if (IdentityFrom(now, copy.FolderFd(), name) != copy.planned.replaced)
            copy.Fail(Failed(CopyFailure::ReplaceFailed, EEXIST));
        return;
    }
    TrashPlace::Kept how{};
    const TrashOutcome kept = copy.place->Keep(&how, &copy.planned.replaced);
    if (!kept.Done())
        return copy.Fail(CopyOutcome{CopyFailure::NotTrashed, kept.detail});
    // Moved in rather than linked, the old file's name is free: a file
    // that appears there meanwhile is not replaced.
    copy.overExisting = how == TrashPlace::Kept::AsLink;
}

// Flushes each file system that copies flush as a whole once, for all the
// copies there; a failed flush fails those copies.
void FlushFileSystems(const std::vector<PendingCopy::State*>& copies) {
    std::vector<std::pair<dev_t, bool>> flushed; // each file system, and whether it went well
    for (PendingCopy::State* copy : copies) {
        if (copy->failed || !copy->planned.flushesFileSystem)
            continue;
        const dev_t device = copy->FileSystem();
        auto found = std::find_if(flushed.begin(), flushed.end(),
                                  [&](const auto& fs) { return fs.first == device; });
        int error = 0;
        if (found == flushed.end()) {
            const bool synced = device != 0 && SyncFileSystem(copy->temporary.Get());
            error = synced ? 0 : errno;
            flushed.emplace_back(device, synced);
            found = flushed.end() - 1;
            if (!synced)
                copy->Fail(Failed(CopyFailure::WriteFailed, error != 0 ? error : EIO));
            continue;
        }
        if (!found->second)
            copy->Fail(Failed(CopyFailure::WriteFailed, EIO));
    }
}

// Flushes the journal's entries that guard the copies, unless a file
// system's flush took them along; a failed flush fails the copies it left
// unguarded.
void FlushJournal(const std::vector<PendingCopy::State*>& copies, JournalFile* journal) {
    if (journal == nullptr)
        return;
    std::vector<PendingCopy::State*> unguarded;
    for (PendingCopy::State* copy : copies) {
        if (!copy->failed && copy->planned.waits &&
            !(copy->planned.flushesFileSystem && journal->SharesFileSystemWith(copy->folder)))
            unguarded.push_back(copy);
    }
    if (unguarded.empty())
        return;
    if (const auto flushed = journal->FlushEntries(); !flushed) {
        for (PendingCopy::State* copy : unguarded)
            copy->Fail(CopyOutcome{CopyFailure::NotNoted, flushed.error().words});
    }
}

// Gives the copy its name. Nothing is flushed after the rename: a rename
// lost in a power cut leaves the old file under its name (and its second
// name in the trash), which undo tells from the identities, as after a
// kill just before it.
CopyOutcome PutInPlace(PendingCopy::State& copy) {
    if (copy.failed)
        return *copy.failed;
    int error = 0;
    if (!copy.temporary.ReplaceTarget(copy.name, copy.overExisting, error)) {
        copy.Fail(Failed(CopyFailure::ReplaceFailed, error));
        return *copy.failed;
    }
    if (copy.place)
        copy.place->Confirm();
    CopyOutcome outcome;
    outcome.change =
        copy.planned.replacing ? CopyOutcome::Change::Replaced : CopyOutcome::Change::Created;
    outcome.kept = copy.planned.kept;
    outcome.written = copy.planned.written;
    return outcome;
}

} // namespace

StartedCopy StartCopy(const FolderHandle& destinationFolder, const std::string& destinationName,
                      const FolderHandle& sourceFolder, const std::string& sourceName,
                      ReplacedFiles replaced, const NoteFirst& noteFirst) {
    return Start(destinationFolder, destinationName, sourceFolder, sourceName, replaced, noteFirst,
                 true);
}

// Everything a rename depends on is on the disk before it: the copy's
// content, the journal's entry, the trash's record and the old file's name
// there. Where copies flush their file system as a whole, one flush of it
// stands for all of these, for every copy there (the journal is flushed on
// its own when it lies elsewhere); otherwise each step has flushed its own.
std::vector<CopyOutcome> CommitCopies(std::vector<PendingCopy>& copies, JournalFile* journal) {
    std::vector<PendingCopy::State*> states;
    for (const PendingCopy& copy : copies) {
        if (copy.Get() != nullptr)
            states.push_back(copy.Get());
    }
    for (PendingCopy::State* copy : states)
        KeepReplaced(*copy);
    FlushFileSystems(states);
    FlushJournal(states, journal);
    std::vector<CopyOutcome> outcomes;
    outcomes.reserve(copies.size());
    for (const PendingCopy& copy : copies)
        outcomes.push_back(copy.Get() != nullptr ? PutInPlace(*copy.Get())
                                                 : Failed(CopyFailure::ReplaceFailed, EINVAL));
    copies.clear();
    return outcomes;
}

CopyOutcome CopyReplacing(const FolderHandle& destinationFolder, const std::string& destinationName,
                          const FolderHandle& sourceFolder, const std::string& sourceName,
                          ReplacedFiles replaced, const NoteFirst& noteFirst) {
    StartedCopy started = Start(destinationFolder, destinationName, sourceFolder, sourceName,
                                replaced, noteFirst, false);
    if (started.ended)
        return *started.ended;
    std::vector<PendingCopy> one;
    one.push_back(std::move(started.waiting));
    return CommitCopies(one, nullptr).front();
}

} // namespace mirvex::platform
