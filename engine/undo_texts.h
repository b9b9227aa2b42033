#pragma once

// The texts that undoing a run writes to the log, exactly as the user sees
// them. A step's line is its text followed by the path it concerns.

namespace mirvex::texts {

inline constexpr const char* kUndoStart = "开始撤销上次同步......";
inline constexpr const char* kUndoEnd = "撤销上次同步结束！";

inline constexpr const char* kNothingToUndo = "没有可以撤销的同步。";
inline constexpr const char* kRunStillBusy = "上次同步还在进行或正在被撤销，现在不能撤销。";
inline constexpr const char* kJournalUnreadable = "撤销失败！无法读取同步记录：";
inline constexpr const char* kJournalNotMarked = "撤销失败！无法在同步记录中写下撤销的进度：";
// The run an undo takes, as the undo's log and the window's question
// describe it: when it started, its two folders, and the changes left to
// undo, each a number and kCount.
inline constexpr const char* kUndoingRunOf = "撤销这次同步，它开始于：";
inline constexpr const char* kRunPath1 = "路径1：";
inline constexpr const char* kRunPath2 = "路径2：";
inline constexpr const char* kFoldersNotNoted = "（未记录）"; // a journal of an earlier version
inline constexpr const char* kReplacedFilesToUndo = "被替换的文件：";
inline constexpr const char* kCreatedFilesToUndo = "新建的文件：";
inline constexpr const char* kCreatedFoldersToUndo = "新建的文件夹：";
inline constexpr const char* kCount = "个";
// The user agreed to undo one run, and by then the latest is another.
inline constexpr const char* kNotTheRunConfirmed =
    "撤销已取消！最近的同步已不是确认撤销的那一次，未作任何改动。";
// Followed by the path and the reason in full-width parentheses; nothing
// is changed.
inline constexpr const char* kJournalNotTrusted = "撤销失败！同步记录不可信，未作任何改动：";
inline constexpr const char* kTrashNotTrusted = "撤销失败！回收站文件夹不可信：";
// A change its journal places outside the run's two folders: not made,
// and counted as a failure.
inline constexpr const char* kOutsideRunFolders =
    "撤销失败！不在这次同步的两个文件夹内，未作改动：";
inline constexpr const char* kUndoStopped = "撤销已停止；再次撤销时从停下处继续。";

// Done.
inline constexpr const char* kOldFileRestored = "已恢复被替换的原文件：";
inline constexpr const char* kNewFileTrashed = "已把同步新建的文件移到回收站：";
inline constexpr const char* kNewFolderRemoved = "已删除同步新建的文件夹：";

// Left alone: the run's change is no longer there as the run left it.
inline constexpr const char* kChangedSince = "同步后又有改动，保持不变：";
inline constexpr const char* kGoneSince = "同步后已不在原处，保持不变：";
inline constexpr const char* kFolderNotEmpty = "文件夹里已有其他内容，保持不变：";
inline constexpr const char* kOldNotKept = "同步时原文件已直接删除，无法恢复：";
inline constexpr const char* kOldGoneFromTrash = "回收站里已没有原文件，保持不变：";
inline constexpr const char* kOtherFileInTrash = "回收站里的同名文件不是原文件，保持不变：";
inline constexpr const char* kFolderReplacedSince = "所在文件夹已被移动或替换，保持不变：";
inline constexpr const char* kNotProvenMade = "无法确认是这次同步新建的，保持不变：";
// The run had not yet replaced the file, or an undo put it back already.
inline constexpr const char* kOldStillInPlace = "原文件仍在原处，无需恢复：";

// Failed: counted like a copy that failed.
inline constexpr const char* kRestoreFailed = "撤销失败！无法恢复原文件：";
inline constexpr const char* kTrashFailed = "撤销失败！无法把文件移到回收站：";
inline constexpr const char* kRemoveFolderFailed = "撤销失败！无法删除文件夹：";

// Why a journal, its folder or a trash folder is not trusted.
inline constexpr const char* kStateFolderNotOwned = "同步记录文件夹属于其他用户";
inline constexpr const char* kStateFolderOpenToOthers = "其他用户可以写入同步记录文件夹";
inline constexpr const char* kJournalNotOwned = "同步记录属于其他用户";
inline constexpr const char* kJournalOpenToOthers = "其他用户可以写入同步记录";
inline constexpr const char* kTrashNotOwned = "回收站文件夹属于其他用户";
inline constexpr const char* kTrashOpenToOthers = "其他用户可以写入回收站文件夹";

} // namespace mirvex::texts
