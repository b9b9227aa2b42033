#pragma once

// The folder walk's look-ahead: a few threads list and look up, ahead of
// the walk, the folder pairs it will enter next, so that the system's
// answers (and on a cold disk its waits) overlap with the walk's own work.
//
// The look-ahead holds handles of its own, opened from the handles the walk
// gives it without following a link; the walk never shares one of its own.
// What it learns is the walk's to take or leave: the walk uses a folder's
// listing and look-ups only where the folder the look-ahead opened is the
// very folder the walk opened itself, and everything is taken in the walk's
// own order. A pair that may be copied is decided on the files as they are
// when the walk reaches it: in a run that may copy, the look-ahead watches
// each folder pair for changes before it looks at anything there, and the
// walk looks again at what may have changed since (LookUps says which).
//
// It runs a bounded distance ahead of the walk, in the order the walk will
// need things, so its memory and open handles stay bounded however wide or
// deep the tree.

#include "changed_names.h"
#include "file_system.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mirvex {

// What a look-ahead does besides opening and listing side 1 of each pair.
struct LookAheadTasks {
    // Lists side 2 as well, for the copies' temporary files there
    // (Temporaries2).
    bool listsSide2 = false;
    // Watches each folder pair for changes before it looks at anything
    // there (ChangedNames), so that what it found can be taken as it
    // stands where nothing has changed since.
    bool watchesChanges = false;
};

class LookAhead {
public:
    // A folder pair the look-ahead knows of, to be taken by the walk in its
    // order. Opaque to the walk, and valid until the walk leaves it.
    struct Folder;

    // With at most `threads` threads, more of them while the disk is slow
    // to answer; without threads, every request is answered on the
    // caller's thread. A thread the system refuses is done without: the
    // look-ahead goes on with those it got, or with none.
    explicit LookAhead(unsigned threads, LookAheadTasks tasks = {});
    ~LookAhead();
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    // Starts looking ahead in and below a folder pair the walk enters,
    // given handles of its own to the pair (see platform::AnotherHandle):
    // the top pair, or the pair that sub-folder entry `index` of `parent`'s
    // listing names, where the look-ahead has none (or not that one).
    Folder* Start(platform::FolderHandle side1, platform::FolderHandle side2,
                  Folder* parent = nullptr, std::size_t index = 0);

    // The pair that sub-folder entry `index` of `parent`'s listing names,
    // as the look-ahead opened and listed it; nothing when it has not gone
    // that deep, or has let go of it.
    Folder* Subfolder(Folder* parent, std::size_t index);
    // The walk will not enter that pair: it and everything below it is
    // dropped.
    void Skip(Folder* parent, std::size_t index);

    // The identities of the pair as the look-ahead opened it.
    std::optional<platform::FolderId> Identity1(Folder* folder);
    std::optional<platform::FolderId> Identity2(Folder* folder);

    // The listing of side 1. Valid while the folder is.
    const platform::Listing& ListingOf(Folder* folder);
    // The files of side 2 that bear a copy's temporary name, when it lists
    // side 2 (TemporaryFilesIn). Valid while the folder is.
    const std::vector<std::string>& Temporaries2(Folder* folder);

    // What the look-ups of entry `index` (a file or other non-folder entry)
    // found on each side, when it looks up. Valid while the folder is.
    // `current1` and `current2` say whether each is as the file stands now:
    // its folder was watched before the look-up, nothing has been told of
    // the name since, and the file has no other name through which it could
    // have changed untold.
    struct Found {
        const platform::FileLookup* side1 = nullptr;
        const platform::FileLookup* side2 = nullptr;
        bool current1 = false;
        bool current2 = false;
    };
    Found LookUps(Folder* folder, std::size_t index);

    // The walk is done with `folder`, or will not enter it: it and
    // everything below it is dropped. Nothing, for nothing.
    void Leave(Folder* folder);

    // The most folder pairs the look-ahead holds open for the tasks still to
    // come in them (besides those it is working on, one for each thread).
    static constexpr std::size_t kMostHeldPairs = 32;
    // The most tasks the threads may have done, or be doing, ahead of the
    // walk and it has not used; a folder pair's listing is one. So besides
    // the pairs the walk is in, at most this many pairs are listed and
    // watched at once.
    static constexpr std::size_t kMostTasksAhead = 96;

    // Starts one of the look-ahead's threads, running `work`; may throw
    // std::system_error, as std::thread does when the system has no thread
    // to give. Tests put in one that refuses.
    using ThreadStarter = std::function<std::thread(std::function<void()> work)>;
    // Sets the starter of the look-aheads made from now on; an empty one
    // puts std::thread back.
    static void SetThreadStarter(ThreadStarter starter);

    // Makes the watch of the look-aheads made from now on that watch for
    // changes (platform::WatchForChanges); an empty one puts the system's
    // back. Tests put in one that refuses, or loses what it was told.
    using ChangeWatchMaker = std::function<std::unique_ptr<platform::ChangeWatch>()>;
    static void SetChangeWatchMaker(ChangeWatchMaker maker);

private:
    struct Task;
    struct TaskOrder {
        bool operator()(const Task* a, const Task* b) const;
    };
    struct FolderOrder {
        bool operator()(const Folder* a, const Folder* b) const;
    };

    void Work();
    bool AddThread();
    void Perform(Task& task);
    void Finished(Task& task);
    void Ready(Task& task, std::unique_lock<std::mutex>& lock);
    void Used(Task& task);
    void Listed(Folder& folder);
    void HandleUserDone(Folder& folder);
    bool Forget(Task& task);
    void LetGoOfFurthest();
    void Drop(Folder& folder, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable workReady_, taskDone_;
    std::set<Task*, TaskOrder> waiting_;  // in the walk's order
    std::set<Folder*, FolderOrder> held_; // with handles open for tasks to come
    std::size_t ahead_ = 0;               // tasks taken by threads and not yet used
    bool closing_ = false;
    std::unique_ptr<Folder> top_;
    const unsigned mostThreads_;
    const LookAheadTasks tasks_;
    const ThreadStarter startThread_;
    ChangedNames changes_;
    bool threadRefused_ = false;       // no more are asked for
    std::vector<std::thread> threads_; // grows under the lock, until closing
};

// The names of a folder's files that bear a copy's temporary name
// (platform::IsTemporaryName).
std::vector<std::string> TemporaryFilesIn(const platform::FolderHandle& folder);

} // namespace mirvex
