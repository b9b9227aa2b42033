#pragma once

// The texts of the run log, exactly as the user sees them.

namespace mirvex::texts {

inline constexpr const char* kRunStart = "开始比较并执行规定的动作......";
inline constexpr const char* kRunEnd = "比较和执行规定的动作结束！";
// Just before the closing line of a run that Stop ended.
inline constexpr const char* kStoppedByUser = "操作已被用户停止！";

inline constexpr const char* kNamesDiffer = "待比较的文件名不同！";
inline constexpr const char* kFile1Name = "文件1名称：";
inline constexpr const char* kFile2Name = "文件2名称：";
inline constexpr const char* kFile1SizeIs = "文件1的大小为：";
inline constexpr const char* kFile2SizeIs = "文件2的大小为：";
inline constexpr const char* kBytes = "字节(Bytes).";
inline constexpr const char* kFile1Date = "文件1日期时间：";
inline constexpr const char* kFile2Date = "文件2日期时间：";
inline constexpr const char* kDateUnreadable = "无法读取";
inline constexpr const char* kFile1Later = "文件1的时间迟于文件2的时间。";
inline constexpr const char* kFile1Earlier = "文件1的时间早于文件2的时间";
inline constexpr const char* kSameTime = "文件1的时间与文件2的时间相同";
inline constexpr const char* kSizesDiffer = "两个文件大小不同！";
inline constexpr const char* kFile1Larger = "文件1的大小大于文件2的大小。";
inline constexpr const char* kFile1Smaller = "文件1的大小小于文件2的大小。";
inline constexpr const char* kSameSize = "文件1的与文件2的大小相同。";
inline constexpr const char* kSyncDone = "文件同步完成！";
inline constexpr const char* kSyncFailed = "文件同步失败！";
// The winner of a pair does not exist: there is nothing to copy.
inline constexpr const char* kSourceMissing = "文件未同步：源文件不存在";

// The winner of a pair lies on path 2's side, in a backup that goes only
// from path 1 to path 2: it is not copied back, and nothing failed.
inline constexpr const char* kHeldBackNewer =
    "文件未同步：路径2中的文件较新，只用路径1中的文件更新路径2";
inline constexpr const char* kHeldBackLarger =
    "文件未同步：路径2中的文件字节较多，只用路径1中的文件更新路径2";

// Causes written after kSyncFailed.
inline constexpr const char* kSourceNotOpened = "无法打开源文件";
inline constexpr const char* kSourceReadFailed = "读取源文件出错";
inline constexpr const char* kSourceChanged = "源文件在复制时被改动";
inline constexpr const char* kDestinationNotAFile = "目标不是普通文件";
inline constexpr const char* kDestinationReadOnly = "目标文件是只读的";
inline constexpr const char* kDestinationNotCreated = "无法在目标文件夹中写入文件";
inline constexpr const char* kWriteFailed = "写入目标文件出错";
inline constexpr const char* kDateNotSet = "无法设置目标文件的日期时间";
inline constexpr const char* kReplaceFailed = "无法替换目标文件";
inline constexpr const char* kDestinationUnreadable = "目标文件无法读取";
inline constexpr const char* kNotTrashed = "无法把原文件移到回收站";
inline constexpr const char* kNotNoted = "无法写入同步记录";

inline constexpr const char* kWalkNote = "注意：比较以第1个文件夹存在的文件名为基准！";
inline constexpr const char* kFolder1Is = "第1个比较目录名：";
inline constexpr const char* kFolder2Is = "第2个比较目录名：";
inline constexpr const char* kEntryFound = "找到文件名:";
inline constexpr const char* kLinkSkipped = "符号链接：已跳过";
inline constexpr const char* kTrashFolderSkipped = "回收站文件夹：已跳过";
// The same for the system's own data at the top of a volume.
inline constexpr const char* kSystemFolderSkipped = "系统文件夹：已跳过";
// A folder that is the other side's top folder, when one lies inside the
// other: neither side's walk enters it.
inline constexpr const char* kOtherTopSkipped = "文件夹是另一个比较目录，已跳过";
inline constexpr const char* kStaleTemporaryRemoved = "已清除中断的复制留下的临时文件：";
// Followed by the folder and the system's words in full-width parentheses.
inline constexpr const char* kFolderNotRead = "文件夹读取失败！";
inline constexpr const char* kFolderNotCreated = "文件夹创建失败！";
inline constexpr const char* kFolderMoved = "文件夹已被移动或替换";
// Why a missing top folder was not created: its parent is missing too (a
// disk not mounted, say), and parents are never created.
inline constexpr const char* kParentMissing = "上一级文件夹不存在";

// Why a run did not start: a path of a folder run that means no folder.
// "路径1" or "路径2", then what the path names instead, then the path.
inline constexpr const char* kPath1 = "路径1";
inline constexpr const char* kPath2 = "路径2";
inline constexpr const char* kNamesNothing = "既不是已有的文件夹，也不是已有的文件：";
inline constexpr const char* kNamesLinkToNothing = "是一个指向不存在位置的链接，不是文件夹或文件：";
inline constexpr const char* kNamesPipe = "是一个管道，不是文件夹或文件：";
inline constexpr const char* kNamesSocket = "是一个套接字，不是文件夹或文件：";
inline constexpr const char* kNamesDevice = "是一个设备，不是文件夹或文件：";
// An empty path, after "路径1" or "路径2".
inline constexpr const char* kPathEmpty = "是空的：请输入或选择一个文件夹或文件。";
// A path that names nothing and ends in a blank, which is easily typed or
// pasted by mistake and hard to see: after "路径1" or "路径2".
inline constexpr const char* kPathEndsInBlank = "的末尾有空格，请检查是否多输入了空格。";
// After them: nothing was done, and how to name a new folder (followed by
// the separator and the closing words).
inline constexpr const char* kNothingDoneNewFolder =
    "未做任何操作。要使用一个新文件夹，请在路径末尾加上“";
inline constexpr const char* kNothingDoneNewFolderEnd = "”。";
// The same when no path named anything: nothing was done.
inline constexpr const char* kNothingDone = "未做任何操作。";

} // namespace mirvex::texts
