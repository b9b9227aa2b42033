// Copying one file over another, relative to held folders, never through a
// reparse point, and never leaving the destination half-written.

#include "copy_moments.h"
#include "entry_name.h"
#include "file_system.h"
#include "native_handle.h"
#include "nt_files.h"
#include "pending_copy.h"
#include "temporary_files.h"
#include "trash.h"
#include "wide_text.h"

#include <ntstatus.h>
#include <winioctl.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace mirvex::platform {

namespace {

CopyOutcome Failed(CopyFailure failure, DWORD error) {
    return CopyOutcome{failure, error != 0 ? WinErrorText(error) : std::string()};
}

CopyOutcome FailedNt(CopyFailure failure, NTSTATUS status) {
    return Failed(failure, Win32ErrorOf(status));
}

// A folder that did not open has nothing in it to read or to replace.
CopyOutcome FolderFailed(CopyFailure failure, const FolderHandle& folder) {
    return folder.Error().empty() ? Failed(failure, ERROR_FILE_NOT_FOUND)
                                  : CopyOutcome{failure, folder.Error()};
}

HANDLE Native(const FolderHandle& folder) {
    return WinHandle::FromInteger(NativeHandleAccess::Handle(folder));
}

enum class StreamResult { Done, ReadFailed, WriteFailed };

bool AllZero(const char* data, std::size_t length) {
    return std::all_of(data, data + length, [](char c) { return c == 0; });
}

// Copies the content of `in` to `out`, and gives in `copied` how much it
// read. A sparse source makes a sparse copy: blocks of zeros are left
// unwritten, holes in the new file, and the end is set once at the close.
StreamResult StreamContent(HANDLE in, HANDLE out, bool sparse, std::int64_t& copied, DWORD& error) {
    constexpr DWORD kBufferSize = 1 << 20;
    constexpr std::size_t kBlock = 64 * 1024;
    static thread_local std::vector<char> buffer(kBufferSize);
    if (sparse) {
        DWORD returned = 0;
        sparse = ::DeviceIoControl(out, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned,
                                   nullptr) != 0;
    }
    std::int64_t at = 0;
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(in, buffer.data(), kBufferSize, &read, nullptr)) {
            error = ::GetLastError();
            return StreamResult::ReadFailed;
        }
        if (read == 0)
            break;
        if (at == 0)
            AtCopyMoment(CopyMoment::FirstBlockRead);
        for (DWORD done = 0; done < read;) {
            const DWORD piece = std::min<DWORD>(read - done, kBlock);
            const char* data = buffer.data() + done;
            if (!(sparse && AllZero(data, piece))) {
                LARGE_INTEGER position{};
                position.QuadPart = at + done;
                DWORD written = 0;
                if (!::SetFilePointerEx(out, position, nullptr, FILE_BEGIN) ||
                    !::WriteFile(out, data, piece, &written, nullptr) || written != piece) {
                    error = ::GetLastError();
                    return StreamResult::WriteFailed;
                }
            }
            done += piece;
        }
        at += read;
    }
    // The end of the file, behind a trailing hole too.
    LARGE_INTEGER end{};
    end.QuadPart = at;
    if (!::SetFilePointerEx(out, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(out)) {
        error = ::GetLastError();
        return StreamResult::WriteFailed;
    }
    copied = at;
    return StreamResult::Done;
}

// When a file's content or attributes last changed, by its handle.
std::optional<LARGE_INTEGER> ChangeTimeOf(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    return basic.ChangeTime;
}

// The source, open for reading, and what the system says of it.
struct OpenedSource {
    WinHandle file;
    OpenFacts facts;
    FILETIME lastWrite{};
    LARGE_INTEGER changed{};
};

// Opens the file `name` of `folder` for reading, never through a reparse
// point. What it is is looked at first, through a handle that reads
// nothing: only a file on a disk is then opened for its content (a device
// or a pipe may act on being read), and only if it is still the same file.
// Gives the copy's outcome when it ends here.
std::optional<CopyOutcome> OpenSourceFile(const FolderHandle& folder, const std::string& name,
                                          OpenedSource& source) {
    if (!folder.Valid())
        return FolderFailed(CopyFailure::SourceNotOpened, folder);
    if (!IsEntryName(name))
        return Failed(CopyFailure::SourceNotOpened,
                      name.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
    const std::wstring wideName = Wide(name);
    WinHandle looked;
    NTSTATUS status =
        OpenRelative(Native(folder), wideName, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, looked);
    if (!NT_SUCCESS(status))
        return FailedNt(CopyFailure::SourceNotOpened, status);
    const auto lookedFacts = FactsOf(looked.Get());
    if (!lookedFacts)
        return Failed(CopyFailure::SourceNotOpened, ::GetLastError());
    if (!lookedFacts->IsFile() || ::GetFileType(looked.Get()) != FILE_TYPE_DISK)
        return Failed(CopyFailure::SourceNotOpened, 0); // a link is never read through
    status = OpenRelative(
        Native(folder), wideName, FILE_READ_DATA | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
        FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SEQUENTIAL_ONLY, source.file);
    if (!NT_SUCCESS(status))
        return FailedNt(CopyFailure::SourceNotOpened, status);
    const auto facts = FactsOf(source.file.Get());
    const auto changed = ChangeTimeOf(source.file.Get());
    if (!facts || !changed ||
        !::GetFileTime(source.file.Get(), nullptr, nullptr, &source.lastWrite))
        return Failed(CopyFailure::SourceNotOpened, ::GetLastError());
    source.facts = *facts;
    source.changed = *changed;
    if (!(facts->identity.key == lookedFacts->identity.key) || !facts->IsFile())
        return Failed(CopyFailure::SourceNotOpened, ERROR_FILE_NOT_FOUND); // swapped meanwhile
    return std::nullopt;
}

// Whether the source is still the file it was when it was opened, with the
// same size and the same last change: otherwise what was read may be part
// old and part new, or cut short.
bool UnchangedSince(const OpenedSource& source, DWORD& error) {
    const auto facts = FactsOf(source.file.Get());
    const auto changed = ChangeTimeOf(source.file.Get());
    if (!facts || !changed) {
        error = ::GetLastError();
        return false;
    }
    return facts->identity == source.facts.identity && changed->QuadPart == source.changed.QuadPart;
}

// What stands at the destination: nothing, or a file that may be replaced.
struct Destination {
    bool exists = false;
    OpenFacts facts;
};

// Looks at `name` in `folder`. Gives the copy's outcome when it ends here:
// the destination is not to be written, or is the source itself.
std::optional<CopyOutcome> LookAtDestination(HANDLE folder, const std::wstring& name,
                                             const OpenFacts& source, Destination& destination) {
    WinHandle there;
    const NTSTATUS status = OpenRelative(folder, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                         FILE_OPEN_REPARSE_POINT, there);
    if (!NT_SUCCESS(status)) {
        if (status != STATUS_OBJECT_NAME_NOT_FOUND)
            return FailedNt(CopyFailure::DestinationNotCreated, status);
        return std::nullopt;
    }
    const auto facts = FactsOf(there.Get());
    if (!facts)
        return Failed(CopyFailure::DestinationNotCreated, ::GetLastError());
    destination.exists = true;
    destination.facts = *facts;
    if (!facts->IsFile())
        return Failed(CopyFailure::DestinationNotAFile, 0); // a link is never written through
    if (facts->identity.key == source.identity.key)
        return CopyOutcome{};
    // The read-only attribute is Windows' "no write bit for anyone".
    if ((facts->attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return Failed(CopyFailure::DestinationReadOnly, 0);
    WinHandle writing;
    const NTSTATUS access =
        OpenRelative(folder, name, FILE_READ_DATA | FILE_WRITE_DATA, kShareAll, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, writing);
    if (access == STATUS_ACCESS_DENIED)
        return FailedNt(CopyFailure::DestinationReadOnly, access);
    return std::nullopt;
}

// Writes the source's content and last-write time into `temporary`, and
// gives what the finished file is in `written`.
std::optional<CopyOutcome> WriteCopy(TemporaryFile& temporary, HANDLE folder,
                                     const std::string& name, const OpenedSource& source,
                                     const Destination& destination, OpenFacts& written) {
    if (const DWORD error = temporary.Create(folder, name))
        return Failed(CopyFailure::DestinationNotCreated, error);
    const HANDLE out = temporary.Get();
    // The access list comes from the folder, as for any new file; a file
    // replaced keeps its attributes (hidden, system) in its new content.
    constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes =
        (destination.exists ? destination.facts.attributes : source.facts.attributes) &
        kKeptAttributes;
    if (attributes != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes;
        if (!::SetFileInformationByHandle(out, FileBasicInfo, &basic, sizeof basic))
            return Failed(CopyFailure::WriteFailed, ::GetLastError());
    }
    DWORD error = 0;
    const bool sparse = (source.facts.attributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0;
    std::int64_t copied = 0;
    switch (StreamContent(source.file.Get(), out, sparse, copied, error)) {
    case StreamResult::Done:
        break;
    case StreamResult::ReadFailed:
        return Failed(CopyFailure::SourceReadFailed, error);
    case StreamResult::WriteFailed:
        return Failed(CopyFailure::WriteFailed, error);
    }
    if (copied != source.facts.identity.size)
        return Failed(CopyFailure::SourceChanged, 0); // cut short or grown meanwhile
    // A file replaced passes its creation time on, as the file system
    // would once the new content takes its name (name tunnelling): what
    // the journal notes of the new file is then what its name will hold.
    FILETIME created{};
    const auto& replacedBirth = destination.facts.identity.born;
    if (destination.exists && replacedBirth) {
        const auto ticks = static_cast<std::uint64_t>(
            ToFileTime(replacedBirth->seconds, replacedBirth->nanoseconds));
        created.dwLowDateTime = static_cast<DWORD>(ticks);
        created.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    }
    const bool keepsCreation = destination.exists && replacedBirth;
    if (!::SetFileTime(out, keepsCreation ? &created : nullptr, nullptr, &source.lastWrite))
        return Failed(CopyFailure::DateNotSet, ::GetLastError());
    // The content is on the disk before any name points at it: a power loss
    // after the rename never leaves the destination empty or part-written.
    // A write that failed late (a network share) shows here too.
    if (!::FlushFileBuffers(out))
        return Failed(CopyFailure::WriteFailed, ::GetLastError());
    const auto facts = FactsOf(out);
    if (!facts)
        return Failed(CopyFailure::WriteFailed, ::GetLastError());
    written = *facts;
    // The copy is whole only if the source stayed as it was opened.
    if (!UnchangedSince(source, error) || written.identity.size != source.facts.identity.size)
        return Failed(error != 0 ? CopyFailure::SourceReadFailed : CopyFailure::SourceChanged,
                      error);
    return std::nullopt;
}

// Moves the complete copy over its destination, or to its free name, once
// the change is noted: a file it replaces goes to the trash first, as a
// second name where the volume allows, so that the rename leaves it alive
// there.
CopyOutcome PutInPlace(TemporaryFile& temporary, const FolderHandle& folder,
                       const std::string& name, PlannedCopy planned, ReplacedFiles replaced,
                       const NoteFirst& noteFirst) {
    std::optional<TrashPlace> place;
    if (planned.replacing && replaced == ReplacedFiles::Trash) {
        place.emplace(folder, name);
        if (!place->Reserved())
            return CopyOutcome{CopyFailure::NotTrashed, place->Reservation().detail};
        planned.kept = place->Token();
    }
    if (noteFirst) {
        if (const Noted noted = noteFirst(planned); !noted)
            return CopyOutcome{CopyFailure::NotNoted, noted.error().words};
    }
    bool overExisting = planned.replacing;
    if (place) {
        TrashPlace::Kept how{};
        const TrashOutcome kept = place->Keep(&how, &planned.replaced);
        if (!kept.Done())
            return CopyOutcome{CopyFailure::NotTrashed, kept.detail};
        overExisting = how == TrashPlace::Kept::AsLink;
    }
    if (const DWORD error = temporary.ReplaceTarget(name, overExisting)) {
        if (place)
            place->GiveBack();
        return Failed(CopyFailure::ReplaceFailed, error);
    }
    if (place)
        place->Confirm();
    CopyOutcome outcome;
    outcome.change =
        planned.replacing ? CopyOutcome::Change::Replaced : CopyOutcome::Change::Created;
    outcome.kept = planned.kept;
    outcome.written = planned.written;
    return outcome;
}

} // namespace

CopyOutcome CopyReplacing(const FolderHandle& destinationFolder, const std::string& destinationName,
                          const FolderHandle& sourceFolder, const std::string& sourceName,
                          ReplacedFiles replaced, const NoteFirst& noteFirst) {
    OpenedSource source;
    if (auto ended = OpenSourceFile(sourceFolder, sourceName, source))
        return *ended;
    if (!destinationFolder.Valid())
        return FolderFailed(CopyFailure::DestinationNotCreated, destinationFolder);
    if (!IsEntryName(destinationName))
        return Failed(CopyFailure::DestinationNotCreated,
                      destinationName.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
    const HANDLE folder = Native(destinationFolder);
    const std::wstring target = Wide(destinationName);
    Destination destination;
    if (auto ended = LookAtDestination(folder, target, source.facts, destination))
        return *ended;

    TemporaryFile temporary;
    OpenFacts written;
    if (auto ended = WriteCopy(temporary, folder, destinationName, source, destination, written))
        return *ended;
    // The destination must still be the file that was compared: a link or
    // another file put there meanwhile is not replaced.
    if (destination.exists) {
        WinHandle now;
        const NTSTATUS status = OpenRelative(folder, target, FILE_READ_ATTRIBUTES, kShareAll,
                                             FILE_OPEN, FILE_OPEN_REPARSE_POINT, now);
        const auto facts = NT_SUCCESS(status) ? FactsOf(now.Get()) : std::nullopt;
        if (!facts || !(facts->identity.key == destination.facts.identity.key))
            return Failed(CopyFailure::ReplaceFailed,
                          facts ? ERROR_ALREADY_EXISTS : ERROR_FILE_NOT_FOUND);
    }

    PlannedCopy planned;
    planned.replacing = destination.exists;
    planned.written = written.identity;
    if (destination.exists)
        planned.replaced = destination.facts.identity;
    return PutInPlace(temporary, destinationFolder, destinationName, planned,
                      destination.exists ? replaced : ReplacedFiles::Delete, noteFirst);
}

// Each copy here flushes its own content and the trash's steps, for want of
// a flush that stands for a whole volume: nothing is gained by waiting, so
// a copy is made whole when it starts, and committing it only gives its
// outcome.
struct PendingCopy::State {
    CopyOutcome made;
};

PendingCopy::PendingCopy() = default;
PendingCopy::PendingCopy(std::unique_ptr<State> state) : state_(std::move(state)) {}
PendingCopy::~PendingCopy() = default;
PendingCopy::PendingCopy(PendingCopy&& other) noexcept = default;
PendingCopy& PendingCopy::operator=(PendingCopy&& other) noexcept = default;

bool PendingCopy::CanWait() const {
    return true;
}

std::int64_t PendingCopy::Bytes() const {
    return state_ != nullptr ? state_->made.written.size : 0;
}

std::size_t MostWaitingCopies() {
    return 256; // a waiting copy holds no handle
}

StartedCopy StartCopy(const FolderHandle& destinationFolder, const std::string& destinationName,
                      const FolderHandle& sourceFolder, const std::string& sourceName,
                      ReplacedFiles replaced, const NoteFirst& noteFirst) {
    CopyOutcome outcome = CopyReplacing(destinationFolder, destinationName, sourceFolder,
                                        sourceName, replaced, noteFirst);
    if (!outcome.TookPlace() || outcome.change == CopyOutcome::Change::None)
        return StartedCopy{std::move(outcome), {}};
    auto state = std::make_unique<PendingCopy::State>();
    state->made = std::move(outcome);
    return StartedCopy{std::nullopt, PendingCopy(std::move(state))};
}

std::vector<CopyOutcome> CommitCopies(std::vector<PendingCopy>& copies, JournalFile*) {
    std::vector<CopyOutcome> outcomes;
    outcomes.reserve(copies.size());
    for (const PendingCopy& copy : copies)
        outcomes.push_back(copy.Get() != nullptr
                               ? copy.Get()->made
                               : Failed(CopyFailure::ReplaceFailed, ERROR_INVALID_PARAMETER));
    copies.clear();
    return outcomes;
}

} // namespace mirvex::platform
