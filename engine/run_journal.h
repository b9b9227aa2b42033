#pragma once

#include "journal_format.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace mirvex {

namespace platform {
class FolderHandle;
class JournalFile;
} // namespace platform

class RunLog;

// How many journals are kept: those of the latest runs that changed
// anything.
inline constexpr std::size_t kJournalsKept = 20;

// The journal of the run in progress: every change the run makes is noted
// the moment it is made, one write per entry, so that a run that is killed
// leaves a journal true up to its last change and can still be undone. The
// file is made at the first change, so a run that changes nothing leaves
// none (and pushes no older journal out). Paths are noted as given: callers
// give absolute paths without symbolic links, which undo can reach again
// without following any.
class RunJournal {
public:
    // A journal that cannot be written is said once, as a line in `log`;
    // the run goes on, but it cannot be undone past that point.
    RunJournal(RunLog& log, std::int64_t startSeconds);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // A file replaced; `keptAt` is where its old content went (empty when
    // it was deleted), `written` what took its place.
    void NoteReplacedFile(const std::string& path, const std::string& keptAt,
                          const journal::WrittenFile& written);
    void NoteCreatedFile(const std::string& path, const journal::WrittenFile& written);
    void NoteCreatedFolder(const std::string& path);

    // The same for the entry `name` of a held folder, noted by the folder's
    // real path. Where the system cannot tell that path, the journal ends
    // there, as one that cannot be written.
    void NoteReplacedFile(const platform::FolderHandle& folder, const std::string& name,
                          const std::string& keptAt, const journal::WrittenFile& written);
    void NoteCreatedFile(const platform::FolderHandle& folder, const std::string& name,
                         const journal::WrittenFile& written);
    void NoteCreatedFolder(const platform::FolderHandle& parent, const std::string& name);

    // The journal's file name, once it has one.
    const std::string& Name() const { return name_; }

private:
    void Note(const journal::Change& change);
    void NoteIn(const platform::FolderHandle& folder, const std::string& name,
                journal::Change change);
    bool Open(std::string& detail);
    void Fail(const std::string& detail);

    RunLog& log_;
    std::int64_t startSeconds_;
    std::unique_ptr<platform::JournalFile> file_;
    std::string name_;
    bool failed_ = false;
};

// Journal names: a sequence number, so that their order is the order of the
// runs whatever the clock says.
std::string JournalName(std::uint64_t sequence);
std::optional<std::uint64_t> JournalSequence(const std::string& name);

} // namespace mirvex
