#include "look_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace mirvex {

namespace {

using platform::FileLookup;
using platform::ListedEntry;

// Entries of a folder looked up in one task.
constexpr std::size_t kBlockEntries = 128;
// How many levels below the pair it started at the look-ahead goes; the
// walk starts it again deeper down from handles of its own.
constexpr std::size_t kMostDepth = 16;

constexpr std::size_t kListing = SIZE_MAX;

// Threads at the start. While the system answers from its cache, two keep
// up with the walk on a small machine and more only contend; a task that
// takes longer than this waited for the disk, and each one adds a thread.
constexpr unsigned kFirstThreads = 2;
constexpr auto kSlowTask = std::chrono::milliseconds(4);

bool NeedsLookUp(ListedEntry::Kind kind) {
    return kind == ListedEntry::Kind::File || kind == ListedEntry::Kind::Other;
}

bool IsSubfolder(const ListedEntry& entry) {
    return entry.kind == ListedEntry::Kind::Folder && entry.name != "." && entry.name != "..";
}

std::thread StartStandardThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

std::mutex gStarterMutex;
LookAhead::ThreadStarter gStarter; // empty: std::thread

LookAhead::ThreadStarter CurrentStarter() {
    std::lock_guard lock(gStarterMutex);
    return gStarter ? gStarter : LookAhead::ThreadStarter(StartStandardThread);
}

LookAhead::ChangeWatchMaker gWatchMaker; // empty: the system's; guarded as the starter

std::unique_ptr<platform::ChangeWatch> MakeChangeWatch() {
    std::lock_guard lock(gStarterMutex);
    return gWatchMaker ? gWatchMaker() : platform::WatchForChanges();
}

} // namespace

std::vector<std::string> TemporaryFilesIn(const platform::FolderHandle& folder) {
    std::vector<std::string> names;
    for (const ListedEntry& entry :
         platform::ListFolder(folder, platform::IsTemporaryName).entries) {
        if (entry.kind == ListedEntry::Kind::File)
            names.push_back(entry.name);
    }
    return names;
}

void LookAhead::SetThreadStarter(ThreadStarter starter) {
    std::lock_guard lock(gStarterMutex);
    gStarter = std::move(starter);
}

void LookAhead::SetChangeWatchMaker(ChangeWatchMaker maker) {
    std::lock_guard lock(gStarterMutex);
    gWatchMaker = std::move(maker);
}

struct LookAhead::Task {
    enum class State { Waiting, Running, Done };
    Folder* folder = nullptr;
    std::size_t block = kListing; // or the listing and the opening of the pair
    State state = State::Waiting;
    bool counted = false;   // done by a thread ahead of the walk, not yet used
    bool forgotten = false; // given up before anyone performed it
};

struct LookAhead::Folder {
    Folder* parent = nullptr;
    std::size_t index = 0; // of its entry in the parent's listing
    std::size_t depth = 0; // below the pair the look-ahead started at
    // Its place in the walk's order: for each level, twice the index of the
    // entry the walk enters, plus one. A block of look-ups sorts by twice
    // the index of its first entry, so before the sub-folders it reaches.
    std::vector<std::uint64_t> key;
    bool opensItself = false; // from the parent's handles, when listed
    bool dropped = false;

    platform::FolderHandle handle1, handle2;
    ChangedNames::Watch watch1, watch2; // set before anything is looked at
    std::optional<platform::FolderId> id1, id2;
    platform::Listing listing;
    std::vector<FileLookup> found1, found2;          // by entry
    std::vector<std::unique_ptr<Folder>> subfolders; // by entry; null where none

    Task listTask;
    std::vector<Task> blocks;
    std::size_t handleUsers = 0; // tasks still to use handle1 and handle2
    std::size_t running = 0;     // its tasks being performed now

    // The walk's own: the last block it found done.
    std::size_t readyBlock = kListing;

    std::vector<std::string> temporaries2; // side 2's, when it is listed
};

bool LookAhead::FolderOrder::operator()(const Folder* a, const Folder* b) const {
    if (a->key != b->key)
        return a->key < b->key;
    return a < b;
}

bool LookAhead::TaskOrder::operator()(const Task* a, const Task* b) const {
    const std::vector<std::uint64_t>& keyA = a->folder->key;
    const std::vector<std::uint64_t>& keyB = b->folder->key;
    const std::size_t lengthA = keyA.size() + (a->block != kListing ? 1 : 0);
    const std::size_t lengthB = keyB.size() + (b->block != kListing ? 1 : 0);
    const auto at = [](const Task* task, const std::vector<std::uint64_t>& key, std::size_t i) {
        return i < key.size() ? key[i] : 2 * task->block * kBlockEntries;
    };
    for (std::size_t i = 0; i < std::min(lengthA, lengthB); ++i) {
        const std::uint64_t x = at(a, keyA, i), y = at(b, keyB, i);
        if (x != y)
            return x < y;
    }
    if (lengthA != lengthB)
        return lengthA < lengthB;
    return a < b; // never two tasks in one place; kept strict all the same
}

LookAhead::LookAhead(unsigned threads, LookAheadTasks tasks)
    : mostThreads_(threads), tasks_(tasks), startThread_(CurrentStarter()),
      changes_(tasks.watchesChanges ? MakeChangeWatch() : nullptr) {
    std::lock_guard lock(mutex_); // the threads may add more as they start
    threads_.reserve(threads);
    for (unsigned i = 0; i < std::min(threads, kFirstThreads); ++i) {
        if (!AddThread())
            break;
    }
}

// Starts one more thread, under the lock; gives whether the system gave
// one. Once it has refused, no more are asked for: the walk's own thread
// does whatever no thread has taken.
bool LookAhead::AddThread() {
    if (threadRefused_ || threads_.size() >= mostThreads_)
        return false;
    try {
        threads_.push_back(startThread_([this] { Work(); }));
        return true;
    } catch (const std::system_error&) {
        threadRefused_ = true;
        return false;
    }
}

LookAhead::~LookAhead() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        waiting_.clear();
    }
    workReady_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void LookAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(
            lock, [&] { return closing_ || (!waiting_.empty() && ahead_ < kMostTasksAhead); });
        if (closing_)
            return;
        Task& task = **waiting_.begin();
        waiting_.erase(waiting_.begin());
        task.state = Task::State::Running;
        task.counted = true;
        ++ahead_;
        ++task.folder->running;
        lock.unlock();
        const auto started = std::chrono::steady_clock::now();
        Perform(task);
        const bool slow = std::chrono::steady_clock::now() - started > kSlowTask;
        lock.lock();
        Finished(task);
        // The disk, not the processor, sets the pace: more questions in
        // flight at once let it answer them in its own best order.
        if (slow && !closing_)
            AddThread();
    }
}

// Done without the lock: a task alone writes its own part of its folder,
// and the handles it reads stay open until it is finished.
void LookAhead::Perform(Task& task) {
    Folder& folder = *task.folder;
    if (task.block == kListing) {
        if (folder.opensItself) {
            const std::string& name = folder.parent->listing.entries[folder.index].name;
            folder.handle1 = platform::OpenSubfolder(folder.parent->handle1, name);
            folder.handle2 = platform::OpenSubfolder(folder.parent->handle2, name);
        }
        // Whatever changes after this is told: the listing and the look-ups
        // that follow see everything before.
        folder.watch1 = changes_.Start(folder.handle1);
        folder.watch2 = changes_.Start(folder.handle2);
        folder.id1 = platform::IdentityOf(folder.handle1);
        folder.id2 = platform::IdentityOf(folder.handle2);
        if (folder.handle1.Valid())
            folder.listing = platform::ListFolder(folder.handle1);
        if (tasks_.listsSide2 && folder.handle2.Valid())
            folder.temporaries2 = TemporaryFilesIn(folder.handle2);
        return;
    }
    const auto& entries = folder.listing.entries;
    const std::size_t end = std::min(entries.size(), (task.block + 1) * kBlockEntries);
    for (std::size_t i = task.block * kBlockEntries; i < end; ++i) {
        if (!NeedsLookUp(entries[i].kind))
            continue;
        folder.found1[i] = platform::LookUpFile(folder.handle1, entries[i].name);
        folder.found2[i] = platform::LookUpFile(folder.handle2, entries[i].name);
    }
}

void LookAhead::Finished(Task& task) {
    Folder& folder = *task.folder;
    task.state = Task::State::Done;
    if (folder.dropped && task.counted) {
        task.counted = false;
        --ahead_;
    }
    if (task.block == kListing)
        Listed(folder);
    else
        HandleUserDone(folder);
    --folder.running;
    taskDone_.notify_all();
    workReady_.notify_all();
}

// Sets out the tasks a listed folder brings: its look-ups, and the opening
// and listing of its sub-folders, unless it is as deep as the look-ahead
// goes.
void LookAhead::Listed(Folder& folder) {
    if (folder.opensItself)
        HandleUserDone(*folder.parent);
    const auto& entries = folder.listing.entries;
    if (folder.dropped || entries.empty()) {
        folder.handle1 = {};
        folder.handle2 = {};
        return;
    }
    folder.found1.resize(entries.size());
    folder.found2.resize(entries.size());
    folder.subfolders.resize(entries.size());
    folder.blocks.resize((entries.size() + kBlockEntries - 1) / kBlockEntries);
    for (std::size_t b = 0; b < folder.blocks.size(); ++b) {
        Task& block = folder.blocks[b];
        block.folder = &folder;
        block.block = b;
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(b * kBlockEntries);
        const auto last = entries.begin() + static_cast<std::ptrdiff_t>(
                                                std::min(entries.size(), (b + 1) * kBlockEntries));
        if (std::none_of(first, last, [](const ListedEntry& e) { return NeedsLookUp(e.kind); })) {
            block.state = Task::State::Done;
            continue;
        }
        ++folder.handleUsers;
        waiting_.insert(&block);
    }
    if (folder.depth < kMostDepth) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!IsSubfolder(entries[i]))
                continue;
            auto sub = std::make_unique<Folder>();
            sub->parent = &folder;
            sub->index = i;
            sub->depth = folder.depth + 1;
            sub->key = folder.key;
            sub->key.push_back(2 * i + 1);
            sub->opensItself = true;
            sub->listTask.folder = sub.get();
            ++folder.handleUsers;
            waiting_.insert(&sub->listTask);
            folder.subfolders[i] = std::move(sub);
        }
    }
    if (folder.handleUsers == 0) {
        folder.handle1 = {};
        folder.handle2 = {};
        return;
    }
    held_.insert(&folder);
    if (held_.size() > kMostHeldPairs)
        LetGoOfFurthest();
}

void LookAhead::HandleUserDone(Folder& folder) {
    if (--folder.handleUsers == 0) {
        folder.handle1 = {};
        folder.handle2 = {};
        held_.erase(&folder);
    }
}

// Where a folder that waits for a task would lose nothing by forgetting it,
// forgets it and says so.
bool LookAhead::Forget(Task& task) {
    if (task.state != Task::State::Waiting)
        return false;
    waiting_.erase(&task);
    task.state = Task::State::Done;
    task.forgotten = true;
    return true;
}

// Too many folders held open, each for tasks still to come: the folders
// whose tasks come last in the walk's order forget those not begun and let
// go of their handles. The walk does those look-ups itself, and starts the
// look-ahead again in the sub-folders it forgot.
void LookAhead::LetGoOfFurthest() {
    std::vector<Folder*> furthestFirst(held_.rbegin(), held_.rend());
    for (Folder* folder : furthestFirst) {
        if (held_.size() <= kMostHeldPairs)
            return;
        for (Task& block : folder->blocks) {
            if (Forget(block))
                HandleUserDone(*folder);
        }
        for (std::unique_ptr<Folder>& sub : folder->subfolders) {
            if (sub && sub->opensItself && Forget(sub->listTask)) {
                sub.reset();
                HandleUserDone(*folder);
            }
        }
    }
}

// Has `task` done, on this thread when no other has taken it yet, and
// marks it used.
void LookAhead::Ready(Task& task, std::unique_lock<std::mutex>& lock) {
    if (task.state == Task::State::Waiting) {
        waiting_.erase(&task);
        task.state = Task::State::Running;
        ++task.folder->running;
        lock.unlock();
        Perform(task);
        lock.lock();
        Finished(task);
    }
    taskDone_.wait(lock, [&] { return task.state == Task::State::Done; });
    Used(task);
}

void LookAhead::Used(Task& task) {
    if (task.counted) {
        task.counted = false;
        --ahead_;
        workReady_.notify_one();
    }
}

LookAhead::Folder* LookAhead::Start(platform::FolderHandle side1, platform::FolderHandle side2,
                                    Folder* parent, std::size_t index) {
    auto folder = std::make_unique<Folder>();
    folder->handle1 = std::move(side1);
    folder->handle2 = std::move(side2);
    folder->listTask.folder = folder.get();
    Folder* started = folder.get();
    std::unique_lock lock(mutex_);
    if (parent != nullptr) {
        folder->parent = parent;
        folder->index = index;
        folder->key = parent->key;
        folder->key.push_back(2 * index + 1);
        std::unique_ptr<Folder>& place = parent->subfolders.at(index);
        if (place) {
            Drop(*place, lock);
            place.reset();
        }
        place = std::move(folder);
    } else {
        if (top_)
            Drop(*top_, lock);
        top_ = std::move(folder);
    }
    waiting_.insert(&started->listTask);
    lock.unlock();
    workReady_.notify_one();
    return started;
}

LookAhead::Folder* LookAhead::Subfolder(Folder* parent, std::size_t index) {
    std::unique_lock lock(mutex_);
    Folder* sub = index < parent->subfolders.size() ? parent->subfolders[index].get() : nullptr;
    // Once it is listed, nothing lets go of it but the walk.
    if (sub != nullptr)
        Ready(sub->listTask, lock);
    return sub;
}

void LookAhead::Skip(Folder* parent, std::size_t index) {
    std::unique_lock lock(mutex_);
    if (index >= parent->subfolders.size() || !parent->subfolders[index])
        return;
    Drop(*parent->subfolders[index], lock);
    parent->subfolders[index].reset();
}

std::optional<platform::FolderId> LookAhead::Identity1(Folder* folder) {
    std::unique_lock lock(mutex_);
    Ready(folder->listTask, lock);
    return folder->id1;
}

std::optional<platform::FolderId> LookAhead::Identity2(Folder* folder) {
    std::unique_lock lock(mutex_);
    Ready(folder->listTask, lock);
    return folder->id2;
}

const platform::Listing& LookAhead::ListingOf(Folder* folder) {
    std::unique_lock lock(mutex_);
    Ready(folder->listTask, lock);
    return folder->listing;
}

const std::vector<std::string>& LookAhead::Temporaries2(Folder* folder) {
    std::unique_lock lock(mutex_);
    Ready(folder->listTask, lock);
    return folder->temporaries2;
}

LookAhead::Found LookAhead::LookUps(Folder* folder, std::size_t index) {
    const std::size_t block = index / kBlockEntries;
    if (folder->readyBlock != block) {
        std::unique_lock lock(mutex_);
        Ready(folder->blocks.at(block), lock);
        if (folder->blocks[block].forgotten)
            return Found{};
        folder->readyBlock = block;
    }
    Found found{&folder->found1[index], &folder->found2[index]};
    const ChangedNames::Unchanged unchanged =
        changes_.Since(folder->watch1, folder->watch2, folder->listing.entries[index].name);
    found.current1 = unchanged.side1 && !found.side1->otherNames;
    found.current2 = unchanged.side2 && !found.side2->otherNames;
    return found;
}

void LookAhead::Leave(Folder* folder) {
    if (folder == nullptr)
        return;
    std::unique_lock lock(mutex_);
    Drop(*folder, lock);
    if (folder->parent != nullptr && folder->parent->subfolders.size() > folder->index &&
        folder->parent->subfolders[folder->index].get() == folder)
        folder->parent->subfolders[folder->index].reset();
    else if (top_.get() == folder)
        top_.reset();
}

// Forgets every task of `folder` and below that no one has begun, and
// waits for those being performed: then nothing else uses them.
void LookAhead::Drop(Folder& folder, std::unique_lock<std::mutex>& lock) {
    std::vector<Folder*> all{&folder};
    for (std::size_t at = 0; at < all.size(); ++at) {
        Folder& f = *all[at];
        f.dropped = true;
        for (const auto& sub : f.subfolders) {
            if (sub)
                all.push_back(sub.get());
        }
        held_.erase(&f);
        const auto forget = [&](Task& task) {
            if (Forget(task))
                return true;
            if (task.state == Task::State::Done && task.counted) {
                task.counted = false;
                --ahead_;
            }
            return false;
        };
        if (forget(f.listTask) && f.opensItself)
            HandleUserDone(*f.parent);
        for (Task& block : f.blocks)
            forget(block);
    }
    taskDone_.wait(lock, [&] {
        return std::all_of(all.begin(), all.end(), [](const Folder* f) { return f->running == 0; });
    });
    // Watches go with their folders, so that there are never more of them
    // than pairs looked at ahead and pairs the walk is in.
    for (Folder* f : all) {
        changes_.Stop(std::exchange(f->watch1, std::nullopt));
        changes_.Stop(std::exchange(f->watch2, std::nullopt));
    }
    workReady_.notify_all();
}

} // namespace mirvex
