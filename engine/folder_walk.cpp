#include "folder_walk.h"

#include "file_facts.h"
#include "file_pair.h"
#include "file_system.h"
#include "log_text.h"
#include "path_parts.h"
#include "report_texts.h"
#include "run_host.h"
#include "run_log.h"

#include <optional>
#include <vector>

namespace mirvex {

namespace {

using platform::FolderFacts;
using platform::ListedEntry;

// What one pass of the walk keeps while it descends.
struct WalkContext {
    // The folders being walked, the top first, each with its real path.
    std::vector<FolderFacts> chain;
    // The other side's top folder, when it is not our top or above it: the
    // walk never enters it.
    std::optional<FolderFacts> otherTop;
};

bool IsSameOrInside(const std::string& path, const std::string& folder) {
    if (path == folder || folder == "/")
        return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string JoinReal(const std::string& parent, const std::string& name) {
    return parent == "/" ? parent + name : parent + "/" + name;
}

// The identity and real path of a sub-folder about to be walked. A plain
// folder entry is resolved from its parent without asking the system for
// more than its identity.
std::optional<FolderFacts> IdentifySubfolder(const ListedEntry& entry, const std::string& path,
                                             const FolderFacts& parent) {
    if (entry.kind == ListedEntry::Kind::Folder && !entry.symbolicLink) {
        const auto id = platform::IdentifyFolder(path);
        if (!id)
            return std::nullopt;
        return FolderFacts{*id, JoinReal(parent.realPath, entry.name)};
    }
    return platform::InspectFolder(path);
}

bool MayDescend(const FolderFacts& sub, const WalkContext& context) {
    for (const FolderFacts& walked : context.chain) {
        if (walked.id == sub.id)
            return false; // a way back up the tree
    }
    if (context.otherTop && (context.otherTop->id == sub.id ||
                             IsSameOrInside(sub.realPath, context.otherTop->realPath)))
        return false; // the other side's own tree
    return true;
}

bool IsFolderEntry(const ListedEntry& entry, const std::string& path) {
    switch (entry.kind) {
    case ListedEntry::Kind::Folder:
        return true;
    case ListedEntry::Kind::File:
        return false;
    case ListedEntry::Kind::Unknown:
        break;
    }
    return platform::IsFolder(path);
}

void AppendHeader(RunLog& log, const std::string& folder1, const std::string& folder2) {
    std::string header;
    header.append(texts::kWalkNote).push_back(kLineBreak);
    header.append(texts::kFolder1Is).append(EscapeForLog(folder1)).push_back(kLineBreak);
    header.append(texts::kFolder2Is).append(EscapeForLog(folder2)).push_back(kLineBreak);
    AppendBlock(log, std::move(header));
}

void Walk(RunHost& host, const std::string& path1, const std::string& path2, WalkContext* context) {
    const bool includeSubfolders = host.IncludeSubfolders();
    const std::string folder1 = FolderPart(path1);
    const std::string folder2 = FolderPart(path2);
    const bool autoCreate = host.AutoCreateFolders();
    AppendHeader(host.Log(), folder1, folder2);

    // A path without a folder part names no folder; it is not taken as the
    // folder the program happens to run in.
    if (folder1.empty() || folder2.empty())
        return;

    WalkContext topContext;
    if (context == nullptr) {
        auto top = platform::InspectFolder(folder1);
        if (!top)
            return;
        auto other = platform::InspectFolder(folder2);
        if (other && !IsSameOrInside(top->realPath, other->realPath))
            topContext.otherTop = std::move(other);
        topContext.chain.push_back(std::move(*top));
        context = &topContext;
    }

    const auto listing = platform::ListFolder(folder1);
    if (!listing)
        return;
    // Both folders are held open while their files are compared, so that
    // each file is looked up by its name alone. Very deep walks leave the
    // handles to the upper levels, to keep clear of the limit on open files.
    constexpr std::size_t kDeepestHeldLevel = 64;
    const bool holdFolders = context->chain.size() <= kDeepestHeldLevel;
    const std::optional<platform::FolderHandle> handle1 =
        holdFolders ? std::make_optional<platform::FolderHandle>(folder1) : std::nullopt;
    const std::optional<platform::FolderHandle> handle2 =
        holdFolders ? std::make_optional<platform::FolderHandle>(folder2) : std::nullopt;

    for (const ListedEntry& entry : *listing) {
        std::string line = texts::kEntryFound;
        line.append(EscapeForLog(entry.name)).push_back(kLineBreak);
        AppendBlock(host.Log(), std::move(line));

        const std::string entryPath1 = folder1 + entry.name;
        if (!IsFolderEntry(entry, entryPath1)) {
            const std::string entryPath2 = folder2 + entry.name;
            CompareFilePair(host, FileRef{entryPath1, handle1 ? &*handle1 : nullptr, &entry.name},
                            FileRef{entryPath2, handle2 ? &*handle2 : nullptr, &entry.name});
        } else if (entry.name != "." && entry.name != ".." && includeSubfolders) {
            const std::string sub1 = entryPath1 + "/";
            const std::string sub2 = folder2 + entry.name + "/";
            auto sub = IdentifySubfolder(entry, sub1, context->chain.back());
            if (!sub || MayDescend(*sub, *context)) {
                if (autoCreate && host.ChangesAllowed())
                    platform::CreateFolder(sub2);
                if (sub)
                    context->chain.push_back(std::move(*sub));
                Walk(host, sub1, sub2, context);
                if (sub)
                    context->chain.pop_back();
            }
        }

        host.Yield();
        if (host.StopRequested())
            return;
    }
}

} // namespace

void CompareFolder(RunHost& host, const std::string& path1, const std::string& path2) {
    Walk(host, FolderNamedBy(path1), FolderNamedBy(path2), nullptr);
}

} // namespace mirvex
