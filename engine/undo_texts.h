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
inline constexpr const char* kUndoingRunOf = "撤销这次同步，它开始于：";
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

// Failed: counted like a copy that failed.
inline constexpr const char* kRestoreFailed = "撤销失败！无法恢复原文件：";
inline constexpr const char* kTrashFailed = "撤销失败！无法把文件移到回收站：";
inline constexpr const char* kRemoveFolderFailed = "撤销失败！无法删除文件夹：";

// During a run.
inline constexpr const char* kJournalNotWritten =
    "注意：无法写入同步记录，本次同步从这里起不能撤销";

} // namespace mirvex::texts
