#pragma once

#include "journal_format.h"
#include "pending_copy.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvex {

namespace platform {
class JournalFile;
} // namespace platform

// How many journals are kept: those of the latest runs that changed
// anything.
inline constexpr std::size_t kJournalsKept = 20;

// The journal of the run in progress. It is made and locked when the run
// starts, before any change, so that an undo meanwhile finds the run in
// progress; it goes at the end if the run made no change (and then pushes
// no older journal out).
//
// Every change is noted before it is made, and is made only once its note
// is written: a run killed at any instant leaves a journal that names every
// change it may have made, and undo tells from the identities noted which
// were made. After the change, Made or NotMade says how it went. A line
// that guards a change is on the disk before the change (a copy's, with the
// flush the copy makes of its file system where that takes it along); a
// line that tells how a change went is not flushed on its own: lost in a
// power cut, it leaves what a kill just after the change leaves. Paths are
// noted by the real path of the folder held (no links), which undo can
// reach again without following any.
class RunJournal {
public:
    // Starts the journal with the run's start and its two folders, which
    // tell the user which run an undo would take.
    RunJournal(std::int64_t startSeconds, const journal::RunFolders& folders);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Notes a copy's change to the file `name` of `folder` before it is
    // made. Gives its index, or nothing, with the reason in `detail`, when
    // it could not be noted: then the change must not be made.
    std::optional<std::size_t> NoteCopy(const platform::FolderHandle& folder,
                                        const std::string& name,
                                        const platform::PlannedCopy& planned, std::string& detail);
    // The same for the sub-folder `name` of `parent`, about to be created
    // under the temporary name TemporaryFolderName gives then.
    std::optional<std::size_t> NoteFolder(const platform::FolderHandle& parent,
                                          const std::string& name, std::string& detail);
    const std::string& TemporaryFolderName(std::size_t index) const;

    // Creates the sub-folder `name` of `parent` as platform::CreateSubfolder
    // does, noted first: it is made under a temporary name, noted as made
    // by its identity, and only then given its own name, so that a folder
    // the run made stands under that name only once its journal proves it
    // (a run killed earlier leaves at most an empty folder under the
    // temporary name, which the journal names too). Nothing, with the
    // reason in `detail`, when it could not be noted: then nothing is made.
    std::optional<platform::FolderCreation> CreateFolder(const platform::FolderHandle& parent,
                                                         const std::string& name,
                                                         unsigned permissions, std::string& detail);

    // Makes the changes of copies that waited (platform/pending_copy.h),
    // noted here as `noted` says (nothing for a copy noted nowhere), with
    // this journal's entries flushed along, and notes how each went. Gives
    // each copy's outcome, in order.
    std::vector<platform::CopyOutcome>
    CommitCopies(std::vector<platform::PendingCopy>& copies,
                 const std::vector<std::optional<std::size_t>>& noted);

    // The noted change `index` was made; for a folder, `made` is the folder.
    void Made(std::size_t index);
    void FolderMade(std::size_t index, const platform::FolderId& made);
    // The noted change `index` was not made after all.
    void NotMade(std::size_t index);

    // The journal's file name, once it has one.
    const std::string& Name() const { return name_; }

private:
    // Notes a change in `folder`: a copy's when `copy` is given (whose own
    // flush may take the line along), otherwise a folder's creation.
    std::optional<std::size_t> Note(journal::Change change, const platform::FolderHandle& folder,
                                    const std::string& name, const platform::PlannedCopy* copy,
                                    std::string& detail);
    // Appends a line that guards the next change, flushed at once.
    bool Append(const std::string& line, std::string& detail);
    // Appends a line that guards the copy `planned` in `folder`, flushed at
    // once or with the copy's flush.
    bool AppendBeforeCopyIn(const std::string& line, const platform::FolderHandle& folder,
                            const platform::PlannedCopy& planned, std::string& detail);
    // Appends a line that tells how a change went, not flushed on its own.
    void AppendOutcome(const std::string& line);
    void Create(const std::string& firstEntry);

    std::unique_ptr<platform::JournalFile> file_;
    std::string name_;
    std::string notCreated_; // why the journal could not be made
    std::size_t noted_ = 0;
    // The temporary names of the folders noted and not yet made, by index.
    std::map<std::size_t, std::string> folderNames_;
    bool anyMade_ = false;
};

// Journal names: a sequence number, so that their order is the order of the
// runs whatever the clock says.
std::string JournalName(std::uint64_t sequence);
std::optional<std::uint64_t> JournalSequence(const std::string& name);
// The journals there are, with their sequence numbers, oldest first.
std::vector<std::pair<std::uint64_t, std::string>> JournalsInOrder();

} // namespace mirvex
