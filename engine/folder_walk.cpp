#include "folder_walk.h"

#include "file_facts.h"
#include "file_pair.h"
#include "file_system.h"
#include "log_text.h"
#include "look_ahead.h"
#include "path_parts.h"
#include "report_texts.h"
#include "run_host.h"
#include "run_journal.h"
#include "run_log.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvex {

namespace {

using platform::FolderHandle;
using platform::FolderId;
using platform::ListedEntry;

// How many levels below the top keep their folders open. Deeper walks close
// the handles of the levels far above and open them again, from the nearest
// level still open, on the way back up; so a walk of any depth holds a
// bounded number of open files.
constexpr std::size_t kHeldLevels = 16;

// One level of the walk: a folder of side 1 and its namesake on side 2.
struct Level {
    std::string name;             // in the level above; empty at the top
    std::string folder1, folder2; // as the walk names them, ending in a separator
    EscapedFolder shown1, shown2; // as reports show them
    FolderHandle handle1, handle2;
    std::optional<FolderId> id1, id2; // of the folders as first opened
    std::string real1;                // side 1's path without links, "." or ".."
    bool released = false;            // its handles are closed for now
    // What the look-ahead found of this very pair, when it has it: side 1's
    // listing and the look-ups on side 1, and on side 2 when `ahead2`.
    LookAhead::Folder* ahead = nullptr;
    bool ahead2 = false;
};

std::string WithCause(const char* text, const std::string& subject, const std::string& cause) {
    std::string line = text;
    line.append(EscapeForLog(subject)).append("（").append(cause).append("）");
    return line;
}

class Walker {
public:
    Walker(RunHost& host, Pass pass)
        : host_(host), pass_(pass), lookAheadThreads_(host.LookAheadThreads()) {}
    void Run(const std::string& path1, const std::string& path2);

private:
    Level OpenTop(const std::string& folder1, const std::string& folder2);
    void WalkLevel(bool includeSubfolders, bool autoCreate);
    void ClearIfStale(const ListedEntry& entry);
    void ClearStaleOnSide2();
    void HandleEntry(const ListedEntry& entry, std::size_t index, bool includeSubfolders,
                     bool autoCreate);
    void Descend(const std::string& name, std::size_t index, bool autoCreate);
    void LookAheadInto(Level& sub, std::size_t index);
    void Leave(Level& level);
    bool MayWriteSide(Pass sideOfPass) const;
    bool MayCreateOnSide2(bool autoCreate) const;
    bool CreateTopFolder2(const std::string& folder2);
    // Makes the folder `name` of side 2, noted in the journal; a failure is
    // said and counted, and `failed` (when given) tells it.
    FolderHandle CreateFolder(const FolderHandle& parent, const std::string& name,
                              const std::string& shown,
                              unsigned permissions = platform::kNewFolderPermissions,
                              bool* failed = nullptr);
    platform::TopFolderKind KindOfFolder(const std::string& name);
    bool IsWalked(const std::optional<FolderId>& id) const;
    bool IsOtherTop(const std::optional<FolderId>& id, const std::string& real) const;
    void PassOverOtherTop(std::size_t index);
    void ReleaseFarLevels();
    bool Reopen(std::size_t index);
    void AppendHeader(const EscapedFolder& folder1, const EscapedFolder& folder2);
    void Fail(std::string line);
    Level& Current() { return levels_.back(); }

    RunHost& host_;
    const Pass pass_;
    const unsigned lookAheadThreads_;
    std::optional<LookAhead> lookAhead_;
    PairRun pairs_;
    // Room for the lines of the walk and for the names of the entry in
    // hand as reports show them, kept from entry to entry.
    std::string line_, shownName_, shownPath1_, shownPath2_;
    std::vector<Level> levels_; // the top first
    // The other side's top folder, when it is not our top or above it: the
    // walk never enters it. Nor does it enter, on side 2, our own top.
    std::optional<FolderId> otherTopId_;
    std::optional<std::string> otherTopReal_;
    // Whether side 2's folders are searched for stale temporary files (see
    // ClearStaleOnSide2).
    bool clearsSide2_ = false;
};

void Walker::AppendHeader(const EscapedFolder& folder1, const EscapedFolder& folder2) {
    line_.assign(texts::kWalkNote).push_back(kLineBreak);
    line_.append(texts::kFolder1Is);
    folder1.AppendFolder(line_);
    line_.push_back(kLineBreak);
    line_.append(texts::kFolder2Is);
    folder2.AppendFolder(line_);
    line_.push_back(kLineBreak);
    AppendBlockFromBuffer(host_.Log(), line_);
}

void Walker::Fail(std::string line) {
    AppendBlock(host_.Log(), std::move(line));
    host_.StepFailed();
}

void Walker::Run(const std::string& path1, const std::string& path2) {
    const bool includeSubfolders = host_.IncludeSubfolders();
    const std::string folder1 = FolderPart(path1);
    const std::string folder2 = FolderPart(path2);
    const bool autoCreate = host_.AutoCreateFolders();
    EscapedFolder shown1(folder1), shown2(folder2);
    AppendHeader(shown1, shown2);

    // A path without a folder part names no folder; it is not taken as the
    // folder the program happens to run in.
    if (folder1.empty() || folder2.empty()) {
        Fail(WithCause(texts::kFolderNotRead, "", "没有指定文件夹"));
        return;
    }
    // A missing folder 2 is made, as its sub-folders are, before the walk;
    // one that should be made and cannot is the whole pass's failure, not
    // one for each file.
    if (platform::IsFolder(folder1) && !platform::IsFolder(folder2) &&
        MayCreateOnSide2(autoCreate) && !CreateTopFolder2(folder2))
        return;

    levels_.push_back(OpenTop(folder1, folder2));
    Current().shown1 = std::move(shown1);
    Current().shown2 = std::move(shown2);
    // Only a run that may copy into side 2 searches it: a compare reads no
    // more than it did. Only a run that may copy has the look-ahead watch
    // for changes to what it looked at.
    const bool mayCopy = host_.AutoSync();
    clearsSide2_ = pass_ == Pass::First && mayCopy;
    if (lookAheadThreads_ > 0 && Current().handle1.Valid()) {
        lookAhead_.emplace(lookAheadThreads_, LookAheadTasks{clearsSide2_, mayCopy});
        Current().ahead = lookAhead_->Start(platform::AnotherHandle(Current().handle1),
                                            platform::AnotherHandle(Current().handle2));
        LookAheadInto(Current(), 0);
    }
    WalkLevel(includeSubfolders, autoCreate);
    Leave(Current());
    levels_.clear();
}

Level Walker::OpenTop(const std::string& folder1, const std::string& folder2) {
    Level top;
    top.folder1 = folder1;
    top.folder2 = folder2;
    top.handle1 = platform::OpenNamedFolder(folder1);
    top.handle2 = platform::OpenNamedFolder(folder2);
    top.id1 = platform::IdentityOf(top.handle1);
    top.id2 = platform::IdentityOf(top.handle2);
    top.real1 = platform::RealPathOf(folder1).value_or(folder1);
    if (top.handle1.Valid() && top.handle2.Valid()) {
        // Side 2 inside side 1 is never walked as part of side 1.
        auto otherReal = platform::RealPathOf(folder2);
        if (otherReal && !IsSameOrInside(top.real1, *otherReal)) {
            otherTopId_ = top.id2;
            otherTopReal_ = std::move(otherReal);
        }
    }
    return top;
}

void Walker::WalkLevel(bool includeSubfolders, bool autoCreate) {
    platform::Listing own;
    const platform::Listing& listing = Current().ahead != nullptr
                                           ? lookAhead_->ListingOf(Current().ahead)
                                           : (own = platform::ListFolder(Current().handle1));
    if (listing.error)
        Fail(WithCause(texts::kFolderNotRead, Current().folder1, *listing.error));
    ClearStaleOnSide2();
    for (std::size_t index = 0; index < listing.entries.size(); ++index) {
        const ListedEntry& entry = listing.entries[index];
        if (platform::IsTemporaryName(entry.name)) {
            ClearIfStale(entry);
            continue;
        }
        HandleEntry(entry, index, includeSubfolders, autoCreate);
        if (Current().released && !Reopen(levels_.size() - 1))
            return;
        host_.Yield();
        if (host_.StopRequested())
            return;
    }
}

// Whether the run may change anything on the side that is folder 1 in
// `sideOfPass`, the pass in which that side is listed: on path 2's side
// always, on path 1's unless the backup goes one way.
bool Walker::MayWriteSide(Pass sideOfPass) const {
    return sideOfPass == Pass::Second || host_.SyncMethod() != SyncMethod::OnlyIntoPath2;
}

// Whether a folder missing on side 2 is to be made now.
bool Walker::MayCreateOnSide2(bool autoCreate) const {
    const Pass side2 = pass_ == Pass::First ? Pass::Second : Pass::First;
    return autoCreate && host_.MayChange() && MayWriteSide(side2);
}

// A copy's temporary file, never the user's data: one whose writer is gone
// is cleared away, one being written is left be.
void Walker::ClearIfStale(const ListedEntry& entry) {
    if (entry.kind == ListedEntry::Kind::File && host_.MayChange() && MayWriteSide(pass_) &&
        platform::ClearStaleTemporary(Current().handle1, entry.name) ==
            platform::TemporaryFileState::Removed)
        AppendBlock(host_.Log(), texts::kStaleTemporaryRemoved + EscapeForLog(entry.name));
}

// Side 2's temporary files, in the first pass, which every run has: a pass
// lists only its side 1, and a run that goes one way has no pass that lists
// side 2. Side 2 of the first pass is path 2's side, written in every run
// that copies.
void Walker::ClearStaleOnSide2() {
    const Level& level = Current();
    if (!clearsSide2_ || !level.handle2.Valid())
        return;
    std::vector<std::string> own;
    const std::vector<std::string>& names = level.ahead != nullptr && level.ahead2
                                                ? lookAhead_->Temporaries2(level.ahead)
                                                : (own = TemporaryFilesIn(level.handle2));
    for (const std::string& name : names) {
        if (host_.MayChange() && platform::ClearStaleTemporary(level.handle2, name) ==
                                     platform::TemporaryFileState::Removed)
            AppendBlock(host_.Log(), texts::kStaleTemporaryRemoved + EscapeForLog(name));
    }
}

void Walker::HandleEntry(const ListedEntry& entry, std::size_t index, bool includeSubfolders,
                         bool autoCreate) {
    shownName_.clear();
    AppendEscapedForLog(shownName_, entry.name);
    line_.assign(texts::kEntryFound).append(shownName_).push_back(kLineBreak);
    AppendBlockFromBuffer(host_.Log(), line_);

    // A sub-folder the walk will not enter is no longer looked ahead in.
    const auto skip = [&] {
        if (Current().ahead != nullptr && entry.kind == ListedEntry::Kind::Folder)
            lookAhead_->Skip(Current().ahead, index);
    };
    // The kept files of a trash, and the system's own data, are never
    // carried to the other side.
    if (const platform::TopFolderKind kind = KindOfFolder(entry.name);
        kind != platform::TopFolderKind::Ordinary) {
        AppendBlock(host_.Log(), kind == platform::TopFolderKind::Trash
                                     ? texts::kTrashFolderSkipped
                                     : texts::kSystemFolderSkipped);
        skip();
        return;
    }
    switch (entry.kind) {
    case ListedEntry::Kind::Link:
        // Never followed, compared or made on the other side.
        AppendBlock(host_.Log(), texts::kLinkSkipped);
        return;
    case ListedEntry::Kind::Folder:
        if (entry.name != "." && entry.name != ".." && includeSubfolders)
            Descend(entry.name, index, autoCreate);
        else
            skip();
        return;
    case ListedEntry::Kind::File:
    case ListedEntry::Kind::Other:
        break;
    }
    // Both paths are the folders' paths and the same name: they are shown
    // from the folders' escapes, and their name parts never differ.
    const Level& level = Current();
    shownPath1_.clear();
    level.shown1.AppendPath(shownPath1_, entry.name, shownName_);
    shownPath2_.clear();
    level.shown2.AppendPath(shownPath2_, entry.name, shownName_);
    LookAhead::Found found;
    if (level.ahead != nullptr) {
        found = lookAhead_->LookUps(level.ahead, index);
        // Side 2 may have been made by the walk, or let go of since.
        if (!level.ahead2 || !level.handle2.Valid())
            found.side2 = nullptr;
    }
    CompareFilePair(host_, pairs_, FileRef{level.handle1, entry.name, found.side1, found.current1},
                    FileRef{level.handle2, entry.name, found.side2, found.current2},
                    ShownPair{shownPath1_, shownPath2_, false}, pass_);
}

// What the folder `name`, in the folders in hand, is: a system's trash or
// its own data when it stands in the top folder of a file system, on
// either side, and otherwise an ordinary folder.
platform::TopFolderKind Walker::KindOfFolder(const std::string& name) {
    const platform::TopFolderKind kind = platform::KindOfTopFolder(name);
    if (kind == platform::TopFolderKind::Ordinary ||
        platform::IsTopOfFileSystem(Current().handle1) ||
        platform::IsTopOfFileSystem(Current().handle2))
        return kind;
    return platform::TopFolderKind::Ordinary;
}

// Whether a folder of side 1 is one the walk is in already: a way back up
// the tree (a bind mount, say).
bool Walker::IsWalked(const std::optional<FolderId>& id) const {
    return id && std::any_of(levels_.begin(), levels_.end(),
                             [&](const Level& walked) { return walked.id1 == id; });
}

// Whether a folder of side 1 is the other side's top folder, or lies in its
// tree.
bool Walker::IsOtherTop(const std::optional<FolderId>& id, const std::string& real) const {
    return (id && otherTopId_ == id) || (otherTopReal_ && IsSameOrInside(real, *otherTopReal_));
}

// One side lies inside the other, and the entry in hand leads into the
// other's top folder, on one side or the other: the pass never enters it.
// On side 2 it would write into side 1's own tree; on side 1 it would walk
// the other side's files as its own.
void Walker::PassOverOtherTop(std::size_t index) {
    AppendBlock(host_.Log(), texts::kOtherTopSkipped);
    if (Current().ahead != nullptr)
        lookAhead_->Skip(Current().ahead, index);
}

void Walker::Descend(const std::string& name, std::size_t index, bool autoCreate) {
    Level sub;
    sub.name = name;
    sub.folder1 = SubfolderPath(Current().folder1, name);
    sub.folder2 = SubfolderPath(Current().folder2, name);
    sub.handle1 = platform::OpenSubfolder(Current().handle1, name);
    sub.id1 = platform::IdentityOf(sub.handle1);
    sub.real1 = JoinFullPath(Current().real1, name);
    if (sub.id1 && IsOtherTop(sub.id1, sub.real1)) {
        PassOverOtherTop(index);
        return;
    }
    if (IsWalked(sub.id1)) {
        if (Current().ahead != nullptr)
            lookAhead_->Skip(Current().ahead, index);
        return;
    }

    // A namesake already there is used as it is: only one that cannot be
    // opened is made (or found to be something else, and said so).
    sub.handle2 = platform::OpenSubfolder(Current().handle2, name);
    if (sub.handle2.Valid() && platform::IdentityOf(sub.handle2) == levels_.front().id1) {
        PassOverOtherTop(index);
        return;
    }
    // It takes the permission bits of its namesake on side 1, as a copy
    // would.
    if (!sub.handle2.Valid() && MayCreateOnSide2(autoCreate)) {
        bool failed = false;
        sub.handle2 = CreateFolder(
            Current().handle2, name, sub.folder2,
            platform::PermissionBitsOf(sub.handle1).value_or(platform::kNewFolderPermissions),
            &failed);
        // A folder that could not be made takes no copy either: its one
        // failure, said already, stands for every file it would have held,
        // and the walk does not go in to fail each of them again.
        if (failed) {
            if (Current().ahead != nullptr)
                lookAhead_->Skip(Current().ahead, index);
            return;
        }
    }
    sub.id2 = platform::IdentityOf(sub.handle2);
    LookAheadInto(sub, index);

    // The settings of a folder are read at the start of its walk.
    const bool includeSubfolders = host_.IncludeSubfolders();
    const bool subAutoCreate = host_.AutoCreateFolders();
    sub.shown1 = EscapedFolder(sub.folder1);
    sub.shown2 = EscapedFolder(sub.folder2);
    AppendHeader(sub.shown1, sub.shown2);
    const bool opened = sub.handle1.Valid();
    const std::string cause = sub.handle1.Error();
    levels_.push_back(std::move(sub));
    if (opened) {
        ReleaseFarLevels();
        WalkLevel(includeSubfolders, subAutoCreate);
    } else {
        Fail(WithCause(texts::kFolderNotRead, Current().folder1, cause));
    }
    Leave(Current());
    levels_.pop_back();
}

// Finds what the look-ahead has of the pair `sub`, entry `index` of the
// level in hand, and uses it only where it opened the very folders the
// walk did. Where it has nothing of them (it did not go that deep, or the
// folder there is another one now), it starts afresh from the walk's own.
void Walker::LookAheadInto(Level& sub, std::size_t index) {
    if (!lookAhead_)
        return;
    const bool top = levels_.empty() || &sub == &levels_.front();
    LookAhead::Folder* parent = top ? nullptr : Current().ahead;
    if (!top && parent == nullptr)
        return;
    LookAhead::Folder* ahead = top ? sub.ahead : lookAhead_->Subfolder(parent, index);
    if (ahead != nullptr && (!sub.id1 || lookAhead_->Identity1(ahead) != sub.id1)) {
        lookAhead_->Leave(ahead);
        ahead = nullptr;
    }
    if (ahead == nullptr && sub.handle1.Valid() && !top) {
        ahead = lookAhead_->Start(platform::AnotherHandle(sub.handle1),
                                  platform::AnotherHandle(sub.handle2), parent, index);
        if (lookAhead_->Identity1(ahead) != sub.id1) {
            lookAhead_->Leave(ahead);
            ahead = nullptr;
        }
    }
    sub.ahead = ahead;
    sub.ahead2 = ahead != nullptr && sub.id2 && lookAhead_->Identity2(ahead) == sub.id2;
}

void Walker::Leave(Level& level) {
    if (level.ahead != nullptr)
        lookAhead_->Leave(level.ahead);
    level.ahead = nullptr;
}

// Makes the missing top folder of side 2, `folder2` (ending in its
// separator), in its parent, which must be there: parents are never made.
// Says why when it cannot.
bool Walker::CreateTopFolder2(const std::string& folder2) {
    // A root is never made: of a drive that is not there, the "parent" is
    // missing too.
    const std::string folder = WithoutClosingSeparators(folder2);
    const std::string name = NamePart(folder);
    std::string parentPath = FolderPart(folder);
    if (parentPath.empty())
        parentPath = "." + FolderSeparator(); // a name alone lies in the current folder
    const FolderHandle parent = platform::OpenNamedFolder(parentPath);
    if (!parent.Valid()) {
        const bool missing = platform::WhatPathNames(parentPath) == platform::PathTarget::Nothing;
        Fail(WithCause(texts::kFolderNotCreated, folder2,
                       missing ? std::string(texts::kParentMissing) : parent.Error()));
        return false;
    }
    return CreateFolder(parent, name, folder2).Valid();
}

// Creates the folder `name` in `parent`, the namesake of a folder of side
// 1, where it shows as `shown`, with `permissions` less the umask, unless it
// is there already, and opens it.
// The run's journal notes the folder before it is made, and which folder
// it is before it takes its name.
FolderHandle Walker::CreateFolder(const FolderHandle& parent, const std::string& name,
                                  const std::string& shown, unsigned permissions, bool* failed) {
    RunJournal* journal = parent.Valid() ? host_.Journal() : nullptr;
    std::string detail;
    const auto noted = journal != nullptr
                           ? journal->CreateFolder(parent, name, permissions, detail)
                           : std::optional(platform::CreateSubfolder(parent, name, permissions));
    if (!noted) {
        Fail(WithCause(texts::kFolderNotCreated, shown,
                       std::string(texts::kNotNoted) + "：" + detail));
        if (failed != nullptr)
            *failed = true;
        return FolderHandle();
    }
    const platform::FolderCreation& creation = *noted;
    FolderHandle made = creation ? platform::OpenSubfolder(parent, name) : FolderHandle();
    if (!creation) {
        Fail(WithCause(texts::kFolderNotCreated, shown, creation.error().words));
        if (failed != nullptr)
            *failed = true;
    }
    return made;
}

void Walker::ReleaseFarLevels() {
    if (levels_.size() <= kHeldLevels + 1)
        return;
    Level& far = levels_[levels_.size() - 1 - kHeldLevels];
    if (&far == &levels_.front() || far.released)
        return; // the top stays open: every reopening starts there at worst
    far.handle1 = FolderHandle();
    far.handle2 = FolderHandle();
    far.released = true;
}

// Opens the folders of a released level again, name by name from the
// nearest level still open, and checks that each is still the folder first
// walked: a folder moved or replaced meanwhile is not walked further. The
// levels just above are kept open too, since the walk returns to them next.
bool Walker::Reopen(std::size_t index) {
    std::size_t open = index;
    while (levels_[open].released)
        --open;
    FolderHandle carried1, carried2; // the handles of levels passed through
    for (std::size_t at = open + 1; at <= index; ++at) {
        Level& level = levels_[at];
        const Level& above = levels_[at - 1];
        FolderHandle next1 =
            platform::OpenSubfolder(above.released ? carried1 : above.handle1, level.name);
        FolderHandle next2 =
            platform::OpenSubfolder(above.released ? carried2 : above.handle2, level.name);
        if (platform::IdentityOf(next1) != level.id1) {
            Fail(WithCause(texts::kFolderNotRead, level.folder1,
                           next1.Valid() ? std::string(texts::kFolderMoved) : next1.Error()));
            return false;
        }
        // Side 2 that is no longer the folder first found is not written to.
        if (!level.id2 || platform::IdentityOf(next2) != level.id2)
            next2 = FolderHandle();
        if (at + kHeldLevels > index) {
            level.handle1 = std::move(next1);
            level.handle2 = std::move(next2);
            level.released = false;
        } else {
            carried1 = std::move(next1);
            carried2 = std::move(next2);
        }
    }
    return true;
}

} // namespace

void CompareFolder(RunHost& host, const std::string& folder1, const std::string& folder2,
                   Pass pass) {
    Walker(host, pass).Run(FolderPart(folder1), FolderPart(folder2));
}

} // namespace mirvex
