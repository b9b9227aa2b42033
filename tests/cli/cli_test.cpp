#include "cli_options.h"
#include "expected_log.h"
#include "path_parts.h"
#include "private_user_folders.h"
#include "program_arguments.h"
#include "temp_tree.h"
#include "test_mounts.h"
#include "test_system.h"
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mirvex::cli {
namespace {

namespace fs = std::filesystem;

ParsedCommandLine Parse(std::vector<const char*> args) {
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(ParseCommandLine, DefaultsAreTheWindowsFreshStart) {
    const ParsedCommandLine parsed = Parse({"a/", "b/"});
    ASSERT_EQ(parsed.action, CliAction::Run);
    const CliOptions& o = parsed.options;
    EXPECT_EQ(o.runScope, RunScope::Folders);
    EXPECT_EQ(o.comparisonMethod, ComparisonMethod::BySize);
    EXPECT_EQ(o.syncMethod, SyncMethod::NewerOrLargerWins);
    EXPECT_TRUE(o.autoSync && o.includeSubfolders && o.autoCreateFolders && o.twoWay);
    EXPECT_TRUE(o.keepReplacedFiles);
    EXPECT_FALSE(o.dryRun);
    EXPECT_FALSE(o.saveLogPath.has_value());
    EXPECT_EQ(o.path1, "a/");
    EXPECT_EQ(o.path2, "b/");
}

TEST(ParseCommandLine, EveryOptionSetsItsSetting) {
    const ParsedCommandLine parsed = Parse(
        {"--scope=file", "--by=date", "--wins=older", "--no-sync", "--no-subfolders", "--no-create",
         "--one-way", "--replaced=delete", "--save-log=out.rtf", "--", "-x", "y"});
    ASSERT_EQ(parsed.action, CliAction::Run) << parsed.error;
    const CliOptions& o = parsed.options;
    EXPECT_EQ(o.runScope, RunScope::FilePair);
    EXPECT_EQ(o.comparisonMethod, ComparisonMethod::ByDate);
    EXPECT_EQ(o.syncMethod, SyncMethod::OlderOrSmallerWins);
    EXPECT_FALSE(o.autoSync || o.includeSubfolders || o.autoCreateFolders || o.twoWay ||
                 o.keepReplacedFiles);
    EXPECT_EQ(o.saveLogPath, "out.rtf");
    EXPECT_EQ(o.path1, "-x"); // after "--" a dash starts a path
    EXPECT_FALSE(o.dryRun);
    for (const char* dryRun : {"-n", "--dry-run"}) {
        const ParsedCommandLine dry = Parse({dryRun, "a", "b"});
        ASSERT_EQ(dry.action, CliAction::Run) << dry.error;
        EXPECT_TRUE(dry.options.dryRun) << dryRun;
        EXPECT_TRUE(dry.options.autoSync && dry.options.autoCreateFolders) << dryRun;
    }
    EXPECT_EQ(Parse({"--", "-n", "b"}).options.path1, "-n");
    // The backup that goes one way is one where the newer or larger wins.
    for (const auto& args : {std::vector<const char*>{"--only-into-path2", "a", "b"},
                             {"--wins=newer", "--only-into-path2", "a", "b"},
                             {"--only-into-path2", "--wins=newer", "a", "b"}}) {
        const ParsedCommandLine oneWay = Parse(args);
        ASSERT_EQ(oneWay.action, CliAction::Run) << oneWay.error;
        EXPECT_EQ(oneWay.options.syncMethod, SyncMethod::OnlyIntoPath2);
    }
}

struct UsageCase {
    std::vector<const char*> args;
    const char* named; // what the message must name
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, NameTheBadArgument) {
    const ParsedCommandLine parsed = Parse(GetParam().args);
    EXPECT_EQ(parsed.action, CliAction::UsageError);
    EXPECT_NE(parsed.error.find(GetParam().named), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    ::testing::Values(UsageCase{{"--by=weight", "a/", "b/"}, "--by=weight"},
                      UsageCase{{"--scope", "a/", "b/"}, "--scope"},
                      UsageCase{{"--frobnicate", "a/", "b/"}, "--frobnicate"},
                      UsageCase{{"-v", "a/", "b/"}, "-v"},
                      UsageCase{{"--no-sync=1", "a/", "b/"}, "--no-sync=1"},
                      UsageCase{{"--save-log=", "a/", "b/"}, "--save-log="},
                      UsageCase{{"--dry-run=1", "a/", "b/"}, "--dry-run=1"},
                      UsageCase{{"-nn", "a/", "b/"}, "-nn"}, UsageCase{{"a/"}, "two paths"},
                      UsageCase{{"a/", "b/", "c/"}, "two paths"},
                      // A lone "-" is a path, as for most tools.
                      UsageCase{{"-", "a/", "b/"}, "got 3"},
                      UsageCase{{"--replaced=keep", "a/", "b/"}, "--replaced=keep"},
                      UsageCase{{"--replaced", "a/", "b/"}, "--replaced"},
                      UsageCase{{"--undo=yes"}, "--undo=yes"},
                      UsageCase{{"--undo", "a/"}, "--undo takes no paths"},
                      UsageCase{{"--undo", "-n"}, "--undo cannot be a dry run"},
                      UsageCase{{"--wins=older", "--only-into-path2", "a/", "b/"},
                                "--only-into-path2 cannot be used with --wins=older"},
                      UsageCase{{"--only-into-path2", "--wins=older", "a/", "b/"},
                                "--wins=older"}));

// -h asks for help everywhere, and so do the system's own ways to ask
// (/? and -? on Windows), wherever they stand.
TEST(ParseCommandLine, HelpIsAskedForTheUsualWays) {
    for (const char* help : {"-h", "--help", "/?", "-?"}) {
        SCOPED_TRACE(help);
        const bool asks = std::string(help).starts_with("-h") || std::string(help) == "--help" ||
                          platform::AsksForHelpTheSystemsWay(help);
        EXPECT_EQ(Parse({"a/", help}).action == CliAction::Help, asks);
    }
    // After "--", a path.
    EXPECT_EQ(Parse({"--", "-h", "b"}).options.path1, "-h");
}

TEST(ParseCommandLine, UndoTakesNoPaths) {
    const ParsedCommandLine parsed = Parse({"--undo", "--save-log=undo.rtf"});
    EXPECT_EQ(parsed.action, CliAction::Undo) << parsed.error;
    EXPECT_EQ(parsed.options.saveLogPath, "undo.rtf");
}

// The paths go to the engine as they are: a folder without its '/' too.
TEST(ParseCommandLine, PathsAreTakenAsGiven) {
    for (const char* scope : {"--scope=file", "--scope=folder"}) {
        const ParsedCommandLine parsed = Parse({scope, "/tmp", "no such/"});
        ASSERT_EQ(parsed.action, CliAction::Run) << parsed.error;
        EXPECT_EQ(parsed.options.path1, "/tmp");
        EXPECT_EQ(parsed.options.path2, "no such/");
    }
    const ParsedCommandLine dash = Parse({"-", "b/"});
    ASSERT_EQ(dash.action, CliAction::Run) << dash.error;
    EXPECT_EQ(dash.options.path1, "-");
}

// The help gives every status the system ends the program with once, at the
// start of its line and in the form its shells show, and the separator that
// ends a new folder's path on this system.
TEST(Usage, GivesTheSystemsExitStatusesOnceAndItsSeparator) {
    const std::string help = UsageText();
    std::vector<int> statuses{platform::InterruptedExitStatus()};
    for (const platform::EndingRequest& request : platform::EndingRequests())
        statuses.push_back(request.status);
    for (const int status : statuses) {
        const std::string text = platform::ExitStatusText(status);
        // A status wider than its column stands on a line of its own.
        const std::string line = "\n  " + text + (text.size() <= 3 ? " " : "\n");
        const std::size_t at = help.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_EQ(help.find(line, at + 1), std::string::npos) << line;
    }
    EXPECT_NE(help.find("ends in '" + FolderSeparator() + "'"), std::string::npos);
    // Every line fits a terminal of 80 columns.
    std::size_t start = 0;
    for (std::size_t end = help.find('\n'); end != std::string::npos;
         start = end + 1, end = help.find('\n', start))
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
}

// The real program, end to end.
struct Result {
    int status = -1;
    std::string out, err;
};

using test::ListNames;
using test::ReadFile;

const std::string kEnd = test::ClosingLine();

class CliRun : public ::testing::Test {
protected:
    void Write(const std::string& relative, const std::string& content, std::int64_t mtime = -1) {
        tree.Write(relative, content, mtime);
    }

    // Runs the program as the user `uid` when given (only the superuser can),
    // from a copy in the test's folder, which that user can reach wherever
    // the build lies. Its standard output goes to `stdoutTo` when given.
    Result Run(std::vector<std::string> args, std::optional<unsigned> uid = std::nullopt,
               const char* stdoutTo = nullptr, const char* locale = "C",
               std::optional<unsigned> mostProcesses = std::nullopt) {
        std::string program = MIRVEX_CLI_PATH;
        if (uid) {
            program = root + ".mirvex-cli";
            fs::copy_file(MIRVEX_CLI_PATH, program, fs::copy_options::overwrite_existing);
            fs::permissions(program, fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
        }
        const std::string out = root + ".out", err = root + ".err";
        Result r;
        {
            test::StartedProgram started(
                program, args, {stdoutTo ? stdoutTo : out, err, uid, false, locale, mostProcesses});
            EXPECT_TRUE(started.Started()) << started.WhyNot();
            const test::ChildEnd end = started.Started() ? started.Wait() : test::ChildEnd{};
            r.status = end.exited ? end.status : -1;
        }
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // Every file below the test's folder with its content, for a check that
    // nothing changed.
    std::string Snapshot() {
        std::string listing;
        std::vector<std::string> lines;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string().substr(root.size());
            lines.push_back(path +
                            (entry.is_directory() ? "/" : "=" + ReadFile(entry.path().string())));
        }
        std::sort(lines.begin(), lines.end());
        for (const auto& line : lines)
            listing += line + "\n";
        return listing;
    }

    // Nothing of the user's own: the program's trash and journals go to a
    // home of the test's own, which the program inherits.
    test::PrivateUserFolders user;
    test::TempTree tree;
    const std::string root = tree.Root();
};

TEST_F(CliRun, FileScopeRunPrintsTheWholeLog) {
    Write("a.txt", "hello", 1399107908); // 2014-05-03 09:05:08 UTC
    Write("b.txt", "hi", 1399111200);    // 2014-05-03 10:00:00 UTC
    const Result r =
        Run({"--scope=file", "--by=date", "--wins=older", root + "a.txt", root + "b.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string dates = "文件1日期时间：3 May 2014 09:05:08\n"
                              "文件2日期时间：3 May 2014 10:00:00\n";
    const std::string before = test::StartLine() + "待比较的文件名不同！\n" +
                               test::NameAndSizeLines(root + "a.txt", root + "b.txt", 5, 2);
    const std::string after = "文件1的时间早于文件2的时间\n"
                              "文件同步完成！\n"
                              "\n" +
                              test::ClosingLine();
    if (test::Can(test::Need::LocaleFromEnvironment)) {
        EXPECT_EQ(r.out, before + dates + after);
    } else {
        // The dates follow the user's own settings: two lines between the
        // same lines as elsewhere.
        ASSERT_EQ(r.out.rfind(before, 0), 0u) << r.out;
        ASSERT_GE(r.out.size(), before.size() + after.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - after.size()), after) << r.out;
        const std::string shown =
            r.out.substr(before.size(), r.out.size() - before.size() - after.size());
        EXPECT_EQ(shown.rfind("文件1日期时间：", 0), 0u) << shown;
        EXPECT_NE(shown.find("2014"), std::string::npos) << shown;
        EXPECT_NE(shown.find("\n文件2日期时间："), std::string::npos) << shown;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2) << shown;
    }
    EXPECT_EQ(ReadFile(root + "b.txt"), "hello");
}

// With Qt, the dates are those the window shows, from Qt's locale data,
// which has locales the system may not have installed; it is loaded only for
// the runs that show a date.
TEST_F(CliRun, DatesFollowTheWindowsLocaleData) {
#ifndef MIRVEX_CLI_DATES_FROM_QT
    GTEST_SKIP() << "this build takes the regional settings from the system, not from Qt";
#endif
    Write("a.txt", "hello", 1399107908); // 2014-05-03 09:05:08 UTC
    Write("b.txt", "hi", 1399111200);    // 2014-05-03 10:00:00 UTC
    const Result r = Run({"--scope=file", "--by=date", "--no-sync", root + "a.txt", root + "b.txt"},
                         std::nullopt, nullptr, "zh_CN.UTF-8");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("文件1日期时间：2014/5/3 09:05:08\n"
                         "文件2日期时间：2014/5/3 10:00:00\n"),
              std::string::npos)
        << r.out;
}

TEST_F(CliRun, FolderRunPrintsTheWholeLogAndSyncsBothWays) {
    Write("A/x", "xx");
    Write("B/y", "y");
    const std::string a = tree.Path("A/"), b = tree.Path("B/");
    const Result r = Run({a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    using test::EntryLine;
    using test::HeaderBlock;
    using test::SizeReport;
    EXPECT_EQ(r.out, test::StartLine() + HeaderBlock(a, b) + EntryLine(".") + EntryLine("..") +
                         EntryLine("x") + SizeReport(a + "x", b + "x", 2, -1, true) +
                         HeaderBlock(b, a) + EntryLine(".") + EntryLine("..") + EntryLine("x") +
                         SizeReport(b + "x", a + "x", 2, 2, false) + EntryLine("y") +
                         SizeReport(b + "y", a + "y", 1, -1, true) + test::ClosingLine());
    EXPECT_EQ(ReadFile(b + "x"), "xx");
    EXPECT_EQ(ReadFile(a + "y"), "y");
}

// The exit status, on one small tree: A/x ("xx") and an empty B/.
struct StatusCase {
    const char* name;
    std::vector<std::string> args; // "@" at the start stands for the test's folder
    int status;
    bool copied;                      // whether B/x is there afterwards
    const char* stdoutTo = nullptr;   // a file in the test's folder when not given
    const char* errorNames = nullptr; // what the error output must name, if anything
    const char* names = "A B";        // what the test's folder holds afterwards
};

class ExitStatus : public CliRun, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatus, TellsAScriptHowTheRunWent) {
    const StatusCase& c = GetParam();
    Write("A/x", "xx");
    tree.MakeFolder("B");
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        const auto at = arg.find('@');
        if (at != std::string::npos)
            arg.replace(at, 1, root);
    }
    if (c.stdoutTo != nullptr && !fs::exists(c.stdoutTo))
        GTEST_SKIP() << c.stdoutTo << " is not on this system";
    const Result r = Run(args, std::nullopt, c.stdoutTo);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(fs::exists(root + "B/x"), c.copied);
    if (c.status == 2) {
        EXPECT_EQ(r.out, ""); // nothing was done
    }
    if (c.errorNames != nullptr) {
        EXPECT_NE(r.err.find(c.errorNames), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(ListNames(root), c.names); // no temporary file is left
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatus,
    ::testing::Values(
        StatusCase{"Done", {"--one-way", "@A/", "@B/"}, 0, true},
        StatusCase{"FoldersWithoutTheirSlash", {"--one-way", "@A", "@B"}, 0, true},
        StatusCase{"NothingToDo", {"--one-way", "--no-sync", "@A/", "@B/"}, 0, false},
        StatusCase{"CopyFailed", {"--one-way", "--no-create", "@A/", "@missing/"}, 3, false},
        StatusCase{"DryRunAttemptsNothing", {"-n", "--one-way", "@A/", "@missing/"}, 0, false},
        // A new folder is meant by its '/', and made where its parent stands.
        StatusCase{
            "NewFolderMade", {"--one-way", "@A/", "@new/"}, 0, false, nullptr, nullptr, "A B new"},
        // A disk that is not mounted: its folder is never made, and the pass
        // walks nothing.
        StatusCase{"ParentOfFolder2Missing", {"@A/", "@gone/backup/"}, 3, false},
        // A path that names nothing is refused before anything is done.
        StatusCase{"PathNamesNothing",
                   {"@A/", "@new"},
                   2,
                   false,
                   nullptr,
                   "路径2既不是已有的文件夹，也不是已有的文件："},
        // A preview of a run into a new folder: the run would make it, so
        // nothing walks back from it and nothing fails.
        StatusCase{"NewFolderPreviewed", {"-n", "@A/", "@missing/"}, 0, false},
        StatusCase{"LogNotWritten",
                   {"--one-way", "@A/", "@B/"},
                   1,
                   true,
                   "/dev/full",
                   "the log could not be written"},
        StatusCase{"BadArguments", {"--bogus", "@A/", "@B/"}, 2, false, nullptr, "--bogus"},
        StatusCase{"SaveLogFolderMissing",
                   {"--save-log=@none/log.rtf", "@A/", "@B/"},
                   2,
                   false,
                   nullptr,
                   "Cannot create file "},
        StatusCase{"SaveLogNamesAFolder",
                   {"--save-log=@B", "@A/", "@B/"},
                   2,
                   false,
                   nullptr,
                   "Cannot create file "}),
    [](const ::testing::TestParamInfo<StatusCase>& row) { return row.param.name; });

TEST_F(CliRun, SaveLogWritesTheWholeLogAsRichText) {
    Write("A/x", "xx");
    tree.MakeFolder("B");
    const Result r = Run({"--one-way", "--save-log=" + root + "log.rtf", root + "A/", root + "B/"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string document = ReadFile(root + "log.rtf");
    EXPECT_EQ(document.substr(0, 6), "{\\rtf1");
    // The start line, then the first line of the header, as paragraphs.
    EXPECT_NE(document.find("\\'d7\\'f7......\\par\n\\u27880"), std::string::npos);
    EXPECT_NE(document.find("\\par\n}\n"), std::string::npos); // ends with the closing line
}

// A saved log that does not fit its disk: the run goes to its end with its
// whole log on standard output, the error says the log was not saved, and
// the status is 1; nothing is left on that disk.
TEST_F(CliRun, ASavedLogThatOverfillsItsDiskEndsWithStatus1) {
    const test::TmpfsMount small(tree.MakeFolder("small"), "4k");
    if (!small.Mounted())
        GTEST_SKIP() << small.WhyNot();
    for (int i = 0; i < 100; ++i)
        Write("A/file-" + std::to_string(i), "x");
    tree.MakeFolder("B");
    const Result r = Run({"--one-way", "--no-sync", "--save-log=" + root + "small/log.txt",
                          root + "A/", root + "B/"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Failed to Save Stream"), std::string::npos) << r.err;
    EXPECT_GT(r.out.size(), 4096u);
    EXPECT_TRUE(r.out.ends_with(kEnd));
    EXPECT_EQ(ListNames(root + "small"), "");
}

TEST_F(CliRun, SaveLogToTxtWritesTheLogAsPlainTextWhateverTheCase) {
    // A name with an escape where names can hold one; "LOG.TXT" beside
    // "log.txt" where they are two names.
    const bool escape = test::Can(test::Need::AnyNameBytes);
    const bool upperCase = test::Can(test::Need::CaseSensitiveNames);
    Write("A/x", "xx");
    Write(escape ? "A/名\x1b" : "A/名", "y");
    tree.MakeFolder("B");
    for (const char* name : {"log.txt", "LOG.TXT"}) {
        if (!upperCase && std::string(name) == "log.txt")
            continue;
        const Result r =
            Run({"--one-way", "--no-sync", "--save-log=" + root + name, root + "A/", root + "B/"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(escape ? "找到文件名:名\\x1B\n" : "找到文件名:名\n"),
                  std::string::npos)
            << r.out;
        // Standard output stays plain UTF-8; the file starts as the
        // system's text files do.
        EXPECT_EQ(ReadFile(root + name), platform::TextFileStart() + r.out) << name;
    }
    EXPECT_EQ(ListNames(root), upperCase ? "A B LOG.TXT log.txt" : "A B LOG.TXT");
}

// A dry run compares and reports, and changes nothing anywhere, whatever
// the other options say.
TEST_F(CliRun, ADryRunChangesNothing) {
    Write("A/new", "1");
    Write("A/sub/deep", "22");
    Write("A/same", "3");
    Write("B/same", "33");
    Write("B/other/x", "4");
    const std::string before = Snapshot();
    const Result r = Run({"--dry-run", root + "A/", root + "B/"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Snapshot(), before);
    // Not even a journal, nor the folder for one.
    EXPECT_FALSE(fs::exists(user.Journals()));
    EXPECT_EQ(r.out.find("文件同步"), std::string::npos) << r.out;
    // Every entry of both passes is still compared and reported.
    for (const char* name : {"找到文件名:new\n", "找到文件名:deep\n", "找到文件名:other\n",
                             "找到文件名:x\n", "文件1的大小小于文件2的大小。"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    EXPECT_TRUE(r.out.size() >= kEnd.size() &&
                r.out.compare(r.out.size() - kEnd.size(), kEnd.size(), kEnd) == 0);
}

// --no-sync copies nothing, but missing sub-folders are still created unless
// --no-create is given.
TEST_F(CliRun, NoSyncStillCreatesFoldersUnlessNoCreate) {
    Write("A/sub/x", "x");
    tree.MakeFolder("B");
    EXPECT_EQ(Run({"--one-way", "--no-sync", "--no-create", root + "A/", root + "B/"}).status, 0);
    EXPECT_EQ(ListNames(root + "B"), "");
    EXPECT_EQ(Run({"--one-way", "--no-sync", root + "A/", root + "B/"}).status, 0);
    EXPECT_EQ(ListNames(root + "B"), "sub");
    EXPECT_EQ(ListNames(root + "B/sub"), "");
}

// Ctrl+C during a walk: the walk ends after the entry in hand, the log says
// so before its closing line and is saved whole, and the exit status is 130. The
// program writes into a pipe that the test does not read until it has sent
// the interrupt, so the walk is still in its first few hundred entries then.
TEST_F(CliRun, ACtrlCEndsTheWalkSaysSoAndGivesStatus130) {
    MIRVEX_SKIP_WITHOUT(Signals);
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "A/f%05d", i);
        Write(name, "x");
    }
    tree.MakeFolder("B");
    const std::string saved = root + "log.txt";
    test::StartedProgram run(MIRVEX_CLI_PATH,
                             {"--no-sync", "--save-log=" + saved, root + "A/", root + "B/"},
                             {"", root + ".err", std::nullopt, false, "C", std::nullopt});
    ASSERT_TRUE(run.Started()) << run.WhyNot();

    // The log is being written beside its target while the run goes on, in
    // a temporary file that has no name there yet: watched until 64 KiB of
    // it are seen (the run blocks once its output pipe is full), for as long
    // as the run lives, however busy the machine.
    std::int64_t written = 0;
    for (;;) {
        written = std::max(written, run.BiggestUnnamedFileBelow(root));
        if (written >= 65536 || run.HasEnded())
            break;
        std::this_thread::yield(); // the run needs the processor more than this check
    }
    EXPECT_GE(written, 65536) << ListNames(root);
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_EQ(ListNames(root), ".err A B"); // nothing else appears

    ASSERT_TRUE(run.Send(test::Signal::Interrupt));
    const std::string out = run.ReadOutputToTheEnd();
    const test::ChildEnd end = run.Wait();
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.status, 130) << ReadFile(root + ".err");

    EXPECT_NE(out.find("找到文件名:f00000\n"), std::string::npos);
    EXPECT_EQ(out.find("找到文件名:f02999\n"), std::string::npos); // stopped well before
    // The entry in hand was finished: its pair report stands before the
    // line that says the run was stopped, and the closing line.
    const std::string last = "文件1的大小大于文件2的大小。\n\n操作已被用户停止！\n" + kEnd;
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
    EXPECT_EQ(out.find("第1个比较目录名：" + root + "B/"), std::string::npos); // no way back
    EXPECT_EQ(ReadFile(saved), out);
    EXPECT_EQ(ListNames(root), ".err A B log.txt");
}

// A typing mistake in a path is refused with the same words as the window's,
// and nothing at all is done: no log, no folder, no copy.
TEST_F(CliRun, ATypoInAFolderPathIsRefusedAndNothingIsDone) {
    Write("家/文档/日记.txt", "private");
    tree.MakeFolder("U盘");
    const std::string before = Snapshot();
    const Result r = Run({root + "家/文挡", root + "U盘/"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "mirvex-cli: 路径1既不是已有的文件夹，也不是已有的文件：" + root +
                         "家/文挡\n未做任何操作。要使用一个新文件夹，请在路径末尾加上“" +
                         std::string(1, test::Separator()) + "”。\n");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(fs::exists(user.Journals()));
}

// A backup that goes one way, both ways walked: nothing under path 1 is
// written or made, and what is newer on path 2's side is said, not failed.
TEST_F(CliRun, OnlyIntoPath2LeavesPath1AsItWas) {
    Write("A/x", "side 1, newer", 1600000200);
    Write("B/x", "side 2", 1600000100);
    Write("A/y", "side 1", 1600000100);
    Write("B/y", "side 2, newer", 1600000200);
    Write("B/only2/z", "only on side 2");
    const std::string before = ListNames(root + "A") + ReadFile(root + "A/x") +
                               ReadFile(root + "A/y") +
                               std::to_string(test::LastWriteNs(root + "A"));
    const Result r = Run({"--only-into-path2", "--by=date", root + "A", root + "B"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ListNames(root + "A") + ReadFile(root + "A/x") + ReadFile(root + "A/y") +
                  std::to_string(test::LastWriteNs(root + "A")),
              before);
    EXPECT_EQ(ReadFile(root + "B/x"), "side 1, newer");
    EXPECT_EQ(ReadFile(root + "B/y"), "side 2, newer");
    const std::string heldBack = "文件未同步：路径2中的文件较新，只用路径1中的文件更新路径2\n";
    std::size_t count = 0;
    for (std::size_t at = 0; (at = r.out.find(heldBack, at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 3u) << r.out; // y, and on the way back y again and only2/z
}

// A path that names what holds no files is refused as one that names
// nothing is, with status 2 and words that say what it is: a link to a
// stick that is not mounted is never taken for the folder it stands in.
TEST_F(CliRun, ALinkThatLeadsNowhereOrADeviceIsRefused) {
    Write("home/taxes.pdf", "private");
    tree.MakeFolder("backup");
#ifdef _WIN32
    const std::string device = root + "home\\NUL";
#else
    const std::string device = "/dev/null";
#endif
    struct Row {
        std::string path, words;
    };
    std::vector<Row> rows{{device, "是一个设备，不是文件夹或文件："}};
    if (test::Can(test::Need::SymbolicLinks)) {
        ASSERT_TRUE(test::MakeSymbolicLink("/media/not-mounted-stick", root + "home/stick"));
        rows.push_back({root + "home/stick", "是一个指向不存在位置的链接，不是文件夹或文件："});
    }
    const std::string before = Snapshot();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const Result r = Run({"--one-way", row.path, root + "backup/"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "mirvex-cli: 路径1" + row.words + row.path +
                             "\n未做任何操作。要使用一个新文件夹，请在路径末尾加上“" +
                             std::string(1, test::Separator()) + "”。\n");
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(fs::exists(user.Journals()));
}

// A system that gives the program no thread at all (a user's limit on
// processes): the walk goes on alone, and the run says and does what it
// does otherwise. The superuser, whom no such limit binds, runs it as an
// ordinary user.
TEST_F(CliRun, ARunThatGetsNoThreadWalksAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "no limit on a user's processes here";
#endif
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    Write("A/x", "xx", 1600000000);
    Write("A/sub/deeper/z", "z", 1600000000);
    Write("B/x", "x", 1600000000);
    for (const char* folder : {"", "A", "A/sub", "A/sub/deeper", "B"})
        fs::permissions(root + folder, fs::perms::all);
    const std::optional<unsigned> ordinary =
        test::IsSuperuser() ? std::optional<unsigned>(65534) : std::optional<unsigned>();
    const std::vector<std::string> args{"-n", "--by=date", root + "A/", root + "B/"};
    const Result free = Run(args, ordinary);
    ASSERT_EQ(free.status, 0) << free.err;
    // One: the run's own process, and no thread besides. A sanitizer's
    // leak check at the end would need a thread of its own.
#ifndef _WIN32
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const bool hadOptions = sanitizerOptions != nullptr;
    const std::string kept = hadOptions ? sanitizerOptions : "";
    ::setenv("ASAN_OPTIONS", (kept.empty() ? "" : kept + ":").append("detect_leaks=0").c_str(), 1);
#endif
    const Result limited = Run(args, ordinary, nullptr, "C", 1u);
#ifndef _WIN32
    if (hadOptions)
        ::setenv("ASAN_OPTIONS", kept.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
#endif
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.out, free.out);
}

// A file that its reader may not read counts as one that does not open.
TEST_F(CliRun, AFileWithoutReadPermissionHasNoSize) {
    MIRVEX_SKIP_WITHOUT(PermissionBits);
    Write("secret", "12345");
    Write("open", "123");
    fs::permissions(root, fs::perms::all);
    fs::permissions(root + "open", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(root + "secret", fs::perms::owner_read); // not for others
    const bool superuser = test::IsSuperuser();
    if (!superuser)
        fs::permissions(root + "secret", fs::perms::none);
    // As the superuser, look as an ordinary user does.
    const std::optional<unsigned> reader =
        superuser ? std::optional<unsigned>(65534) : std::optional<unsigned>();
    const Result r = Run({"--scope=file", "--no-sync", root + "secret", root + "open"}, reader);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("文件1的大小为：-1字节(Bytes).\n文件2的大小为：3字节(Bytes)."),
              std::string::npos)
        << r.out;
}

// A path as a trash record holds it: every byte but letters, digits, '/'
// and "-._~" as %XX (a drive's ':' and Windows's '\\' among them).
std::string Encoded(const std::string& path) {
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 ||
            std::string_view("-._~/").find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            encoded += hex;
        }
    }
    return encoded;
}

// Keeping what a run replaces, and undoing the run: each test with a trash
// and journals of its own.
class CliKeep : public CliRun {
protected:
    std::string Real(const std::string& path) {
        const bool closed = path.back() == '/' || path.back() == test::Separator();
        return fs::canonical(path).string() + (closed ? std::string(1, test::Separator()) : "");
    }
};

TEST_F(CliKeep, ReplacedFilesGoToTheTrashAndUndoBringsThemBack) {
    Write("A/x", "the larger, newer x", 1600000200);
    Write("B/x", "old x", 1600000100);
    Write("A/y", "y");
    const std::string b = Real(root + "B/");
    const Result run = Run({"--one-way", root + "A/", root + "B/"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(b + "x"), "the larger, newer x");
    EXPECT_EQ(ReadFile(user.Trash() + "/files/x"), "old x");
    EXPECT_NE(
        ReadFile(user.Trash() + "/info/x.trashinfo").find("\nPath=" + Encoded(b + "x") + "\n"),
        std::string::npos);

    const Result undo = Run({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    // The run it takes, described first: its start, its folders as given
    // (with the system's separator), and what it undoes; then each step.
    const std::string head = "开始撤销上次同步......\n撤销这次同步，它开始于：";
    EXPECT_EQ(undo.out.rfind(head, 0), 0u) << undo.out;
    EXPECT_EQ(undo.out.substr(undo.out.find('\n', head.size()) + 1),
              "路径1：" + test::SystemPath(root + "A/") + "\n路径2：" +
                  test::SystemPath(root + "B/") +
                  "\n被替换的文件：1个\n新建的文件：1个\n新建的文件夹：0个\n"
                  "已把同步新建的文件移到回收站：" +
                  b + "y\n已恢复被替换的原文件：" + b + "x\n撤销上次同步结束！\n");
    EXPECT_EQ(ReadFile(b + "x"), "old x");
    EXPECT_EQ(fs::last_write_time(b + "x"),
              fs::last_write_time(root + "A/x") - std::chrono::seconds(100));
    EXPECT_FALSE(fs::exists(b + "y"));

    const Result again = Run({"--undo"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "开始撤销上次同步......\n没有可以撤销的同步。\n撤销上次同步结束！\n");
}

// Every file and folder below `folder`, with each file's content and date,
// whatever its name.
std::string EveryEntryBelow(const std::string& folder) {
    const fs::path top(std::u8string(folder.begin(), folder.end()));
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::u8string relative = entry.path().lexically_relative(top).generic_u8string();
        const std::u8string path = entry.path().u8string();
        std::string line(relative.begin(), relative.end());
        if (entry.is_directory())
            line += "/";
        else
            line += "=" + ReadFile(std::string(path.begin(), path.end())) + " @" +
                    std::to_string(entry.last_write_time().time_since_epoch().count());
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string listing;
    for (const auto& line : lines)
        listing += line + "\n";
    return listing;
}

TEST_F(CliKeep, UndoPutsBothTreesOfATwoWayRunBackAsTheyWere) {
    Write("A/x", "side 1's x, newer and larger", 1600000200);
    Write("B/x", "side 2's x", 1600000100);
    Write("A/文件夹/只在一边", "only on side 1", 1600000300);
    Write("B/y", "side 2's y, newer and larger", 1600000400);
    Write("A/y", "side 1's y", 1600000500);
    Write("B/深/层/z", "deep on side 2", 1600000600);
    const std::string before1 = EveryEntryBelow(root + "A"), before2 = EveryEntryBelow(root + "B");

    const Result run = Run({"--by=size", root + "A", root + "B"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(EveryEntryBelow(root + "A"), EveryEntryBelow(root + "B"));
    EXPECT_EQ(ReadFile(root + "A/深/层/z"), "deep on side 2");
    EXPECT_EQ(ReadFile(root + "B/文件夹/只在一边"), "only on side 1");
    EXPECT_EQ(ReadFile(root + "A/y"), "side 2's y, newer and larger");

    const Result undo = Run({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("被替换的文件：2个\n新建的文件：2个\n新建的文件夹：3个\n"),
              std::string::npos)
        << undo.out;
    EXPECT_EQ(EveryEntryBelow(root + "A"), before1);
    EXPECT_EQ(EveryEntryBelow(root + "B"), before2);
}

TEST_F(CliKeep, ReplacedDeleteLeavesNothingInTheTrash) {
    Write("A/x", "the larger x");
    Write("B/x", "old x");
    const Result run = Run({"--one-way", "--replaced=delete", root + "A/", root + "B/"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(root + "B/x"), "the larger x");
    EXPECT_FALSE(fs::exists(user.Trash()));
    // The run is still in the journal; its replaced file cannot come back.
    const Result undo = Run({"--undo"});
    EXPECT_EQ(undo.status, 0);
    EXPECT_NE(undo.out.find("同步时原文件已直接删除，无法恢复：" + Real(root + "B/") + "x\n"),
              std::string::npos)
        << undo.out;
}

TEST_F(CliRun, HelpAndVersion) {
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--scope=file|folder"), std::string::npos);
    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "mirvex-cli 1.0.0.0\n");
}

} // namespace
} // namespace mirvex::cli
