// Merging through the real dialog and the real msgmerge, on real files.

#include "MergeFixture.h"
#include "MergeProgress.h"
#include "MergeTool.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/gauge.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#ifdef __WINDOWS__
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifndef __WINDOWS__
// GNU msgmerge's own output and the POSIX file system.

TEST_F(MergeTest, SmallCatalogMergesAsMsgmergeDoes)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");
    ASSERT_NE(expected.find("msgid \"Open\"\nmsgstr \"Öffnen\""), std::string::npos);
    ASSERT_NE(expected.find("msgid \"Save files\"\nmsgstr \"\""), std::string::npos);
    ASSERT_EQ(expected.find("fuzzy"), std::string::npos);
    ASSERT_NE(expected.find("#~ msgid \"Gone away\""), std::string::npos);

    // The box may only appear once the output is complete.
    std::string outAtBox;
    boxes.onShow = [&] { outAtBox = ReadFile(dir / "out.po"); };
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectFinished("2 messages: 1 translated, 1 untranslated, 0 fuzzy. 2 obsolete entries kept.");
    EXPECT_EQ(outAtBox, expected);
    EXPECT_EQ(ReadFile(dir / "out.po"), expected);
    EXPECT_EQ(ReadFile(dir / "old.po"), kOldPo);
    EXPECT_EQ(ReadFile(dir / "new.po"), kNewPo);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.po", "old.po", "out.po"}));
}

TEST_F(MergeTest, LargeCatalogMergesAsMsgmergeDoes)
{
    const CatalogPair catalogs = GenerateCatalogs(20000);
    WriteFile(dir / "old.po", catalogs.oldCatalog);
    WriteFile(dir / "new.po", catalogs.newCatalog);
    WriteFile(dir / "out.po", "an older merge\n");

    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectFinished();
    EXPECT_TRUE(ReadFile(dir / "out.po") == ReferenceMerge(dir / "old.po", dir / "new.po"));
}

// Relative names, so that a name starting with "-" could pass for an option.
TEST_F(MergeTest, PathsReachTheToolWholeWhateverTheyHold)
{
    struct Case
    {
        const char* what;
        std::string oldName, newName, outName;
    };
    const Case cases[] = {
        {"spaces", "old catalog.po", "new catalog.po", "merged catalog.po"},
        {"quotes", "old \"q\".po", "new 'q'.po", "out \"q\".po"},
        {"dollar and backticks", "$(touch pwned) old.po", "`touch pwned` new.po", "$HOME out.po"},
        {"separators", "a;b&c|d%e% old.po", "x;y new.po", "o&p|q out.po"},
        {"non-ASCII", "Übersetzung alt ñ.po", "日本語 new.po", "Ausgabe ö.po"},
        {"option-like", "-o.po", "--help.po", "-out.po"},
    };
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        WriteFile(dir / c.oldName, kOldPo);
        WriteFile(dir / c.newName, kNewPo);

        Merge(U(c.oldName), U(c.newName), U(c.outName));

        ExpectFinished();
        EXPECT_EQ(ReadFile(dir / c.outName), expected);
        EXPECT_EQ(ReadFile(dir / c.oldName), kOldPo);
        EXPECT_EQ(ReadFile(dir / c.newName), kNewPo);
        EXPECT_FALSE(Exists(dir / "pwned"));
        EXPECT_EQ(dir.Names().size(), 5u);
        for (const std::string& name : {c.oldName, c.newName, c.outName})
            std::remove((dir / name).c_str());
    }
}

#endif

TEST_F(MergeTest, OutputOverAnInputStillMergesEverything)
{
    struct Case
    {
        const char* what;
        const char* outName;
        const char* otherInput;
        const char* otherContent;
    };
    for (const Case& c : {Case{"output = new", "new.po", "old.po", kOldPo},
                          Case{"output = old", "old.po", "new.po", kNewPo}})
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        WriteFile(dir / "old.po", kOldPo);
        WriteFile(dir / "new.po", kNewPo);
        const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");

        Merge(dir / "old.po", dir / "new.po", dir / c.outName);

        ExpectFinished();
        EXPECT_EQ(ReadFile(dir / c.outName), expected);
        EXPECT_EQ(ReadFile(dir / c.otherInput), c.otherContent);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.po", "old.po"}));
    }
}

#ifndef __WINDOWS__
TEST_F(MergeTest, OutputThroughASymbolicLinkLandsWhereItPointsWithItsPermissions)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    WriteFile(dir / "real/target.po", "an older merge\n");
    ASSERT_EQ(chmod((dir / "real/target.po").c_str(), 0640), 0);
    ASSERT_EQ(symlink("real/target.po", (dir / "link.po").c_str()), 0);

    Merge(dir / "old.po", dir / "new.po", dir / "link.po");

    ExpectFinished();
    struct stat st;
    ASSERT_EQ(lstat((dir / "link.po").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir / "real/target.po"), ReferenceMerge(dir / "old.po", dir / "new.po"));
    ASSERT_EQ(stat((dir / "real/target.po").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(MergeTest, NewOutputGetsTheUsualPermissions)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    const mode_t oldMask = umask(022);
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    umask(oldMask);

    ExpectFinished();
    struct stat st;
    ASSERT_EQ(stat((dir / "out.po").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

#endif

TEST_F(MergeTest, FailuresShowOneBoxSayingWhyAndLoseNothing)
{
    const std::string precious = "translations nobody must lose\n";
    namespace fs = std::filesystem;
    struct Case
    {
        const char* what;
        std::function<void(const TempDir&)> setUp;
        std::string oldName, newName, outName;
        std::string reason;  // a part of what the box must say
        bool ownBin = false; // search only the case's bin/ for msgmerge
    };
#ifdef __WINDOWS__
    const Case cases[] = {
        {"all fields empty", nullptr, "", "", "", "No output file is chosen."},
        {"missing input", nullptr, "missing.po", "new.po", "out.po",
         "msgmerge: error while opening \"missing.po\" for reading: No such file or directory"},
        {"output directory missing", nullptr, "old.po", "new.po", "nowhere\\out.po",
         "The output file \"nowhere\\out.po\" could not be written: "},
        {"output is a directory", [](const TempDir& d) { fs::create_directory(d / "out"); },
         "old.po", "new.po", "out", "The output file \"out\" could not be written: "},
        {"msgmerge.exe not on the search path",
         [](const TempDir& d) { fs::create_directory(d / "bin"); }, "old.po", "new.po", "out.po",
         "msgmerge could not be found.", true},
    };
#else
    // A msgmerge of our own, found first on the search path.
    auto scriptedTool = [](const TempDir& d, const std::string& body)
    {
        mkdir((d / "bin").c_str(), 0755);
        WriteFile(d / "bin/msgmerge", "#!/bin/sh\n" + body + "\n");
        chmod((d / "bin/msgmerge").c_str(), 0755);
    };
    const Case cases[] = {
        {"all fields empty", nullptr, "", "", "", "No output file is chosen."},
        {"missing input", nullptr, "missing.po", "new.po", "out.po",
         "msgmerge: error while opening \"missing.po\" for reading: No such file or directory"},
        {"invalid input",
         [](const TempDir& d) { WriteFile(d / "bad.po", "msgid \"x\"\nmsgstr\n"); }, "bad.po",
         "new.po", "out.po", "bad.po:3:1: syntax error\nmsgmerge: found 1 fatal error"},
        {"output directory missing", nullptr, "old.po", "new.po", "nowhere/out.po",
         "The output file \"nowhere/out.po\" could not be written: No such file or directory."},
        {"new output in a read-only directory",
         [](const TempDir& d) { mkdir((d / "locked").c_str(), 0755); }, "old.po", "new.po",
         "locked/out.po", "The output file \"locked/out.po\" could not be written: "},
        {"output is a directory", [](const TempDir& d) { mkdir((d / "out").c_str(), 0755); },
         "old.po", "new.po", "out",
         "The output file \"out\" could not be written: Is a directory."},
        {"msgmerge not on the search path",
         [](const TempDir& d) { mkdir((d / "bin").c_str(), 0755); }, "old.po", "new.po", "out.po",
         "msgmerge could not be found.", true},
        {"msgmerge killed by a signal", [&](const TempDir& d) { scriptedTool(d, "kill -KILL $$"); },
         "old.po", "new.po", "out.po", "msgmerge was stopped by signal 9 (Killed).", true},
        {"msgmerge fails without a word", [&](const TempDir& d) { scriptedTool(d, "exit 3"); },
         "old.po", "new.po", "out.po", "msgmerge ended with exit status 3.", true},
        {"errors filling far more than a pipe holds",
         [](const TempDir& d)
         {
             std::string bad = kNewPo;
             for (int i = 0; i < 20000; ++i)
                 bad += "msgid \"m" + std::to_string(i) + "\"\nmsgstr\n\n";
             WriteFile(d / "bad.po", bad);
         },
         "bad.po", "new.po", "out.po",
         "syntax error\n(19988 more lines)\nmsgmerge: found 20000 fatal errors"},
        // Root may open it for writing; the kernel then refuses the data.
        {"output is a kernel's file", nullptr, "old.po", "new.po", "/proc/version",
         geteuid() == 0 ? "could not be written: Input/output error."
                        : "could not be written: Permission denied."},
    };
#endif
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir d;
        wxSetWorkingDirectory(d.Path());
        boxes.boxes.clear();
        WriteFile(d / "old.po", kOldPo);
        WriteFile(d / "new.po", kNewPo);
        WriteFile(d / "out.po", precious);
        if (c.setUp)
            c.setUp(d);
        const std::vector<std::string> before = d.Names();
        {
#ifndef __WINDOWS__
            std::unique_ptr<ReadOnly> locked;
            if (Exists(d / "locked"))
                locked = std::make_unique<ReadOnly>(d / "locked");
#endif
            std::unique_ptr<ScopedEnv> path;
            if (c.ownBin)
                path = std::make_unique<ScopedEnv>("PATH", d / "bin");

            Merge(U(c.oldName), U(c.newName), U(c.outName));
        }

        ExpectOneFailure(U(c.reason));
        EXPECT_EQ(ReadFile(d / "old.po"), kOldPo);
        EXPECT_EQ(ReadFile(d / "new.po"), kNewPo);
        EXPECT_EQ(ReadFile(d / "out.po"), precious);
        if (Exists(d / "locked"))
        {
            EXPECT_FALSE(Exists(d / "locked/out.po"));
        }
        EXPECT_EQ(d.Names(), before);
        wxSetWorkingDirectory(dir.Path()); // so that d can be removed
    }
}

#ifndef __WINDOWS__
// As a shell does, the search goes on past a msgmerge that cannot be run;
// when none can, the box says why the first one could not.
TEST_F(MergeTest, TheSearchPathIsSearchedAsAShellSearchesIt)
{
    struct Program
    {
        const char* dir;
        const char* text;
        mode_t mode;
    };
    struct Case
    {
        const char* what;
        std::vector<Program> programs;
        std::string reason; // empty: merged
    };
    const std::string real = "#!/bin/sh\nexec /usr/bin/msgmerge \"$@\"\n";
    const std::string noInterpreter = "#!/no/such/interpreter -x\n";
    const Case cases[] = {
        {"interpreter missing, a working one later",
         {{"a", noInterpreter.c_str(), 0755}, {"b", real.c_str(), 0755}},
         ""},
        {"not executable, a working one later",
         {{"a", real.c_str(), 0644}, {"b", real.c_str(), 0755}},
         ""},
        {"interpreter missing, nothing else",
         {{"a", noInterpreter.c_str(), 0755}, {"b", real.c_str(), 0644}},
         "msgmerge could not be started: \"" + (dir / "a/msgmerge") +
             "\": its interpreter \"/no/such/interpreter\" was not found."},
        {"not executable, nothing else",
         {{"a", real.c_str(), 0644}},
         "msgmerge could not be started: \"" + (dir / "a/msgmerge") + "\": Permission denied."},
    };
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        std::filesystem::remove_all(dir / "a");
        std::filesystem::remove_all(dir / "b");
        std::remove((dir / "out.po").c_str());
        for (const Program& p : c.programs)
        {
            mkdir((dir / p.dir).c_str(), 0755);
            WriteFile(dir / p.dir + "/msgmerge", p.text);
            chmod((dir / p.dir + "/msgmerge").c_str(), p.mode);
        }
        ScopedEnv path("PATH", dir / "a:" + dir / "b");

        Merge(dir / "old.po", dir / "new.po", dir / "out.po");

        if (c.reason.empty())
        {
            ExpectFinished();
            EXPECT_EQ(ReadFile(dir / "out.po"), expected);
        }
        else
        {
            ExpectOneFailure(U(c.reason));
            EXPECT_FALSE(Exists(dir / "out.po"));
        }
    }
}
#endif

// A long merge must not freeze the window: the event loop keeps running, so
// the dialog is painted, while input is refused.
TEST_F(MergeTest, WindowsStayPaintedButDisabledWhileTheToolRuns)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
#ifdef __WINDOWS__
    ScopedEnv slow("QUILLMERE_STANDIN_DELAY", "300");
#else
    mkdir((dir / "bin").c_str(), 0755);
    WriteFile(dir / "bin/msgmerge", "#!/bin/sh\nsleep 0.6\nexec /usr/bin/msgmerge \"$@\"\n");
    chmod((dir / "bin/msgmerge").c_str(), 0755);
    ScopedEnv path("PATH", dir / "bin" + ":/usr/bin:/bin");
#endif

    dlg.Show();
    Settle();
    int ticks = 0, enabledTicks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   ++ticks;
                   enabledTicks += dlg.IsEnabled();
               });
    timer.Start(50);
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    timer.Stop();
    dlg.Hide();

    ExpectFinished();
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(enabledTicks, 0);
    EXPECT_TRUE(dlg.IsEnabled());
}

namespace
{
// A merge whose tool has reported 5 of its 10 progress dots when it stalls,
// as one reading from a hung network mount does.
struct StalledTool
{
    explicit StalledTool(const TempDir& dir)
    {
        std::string catalog = kNewPo;
        for (int i = 0; i < 98; ++i)
            catalog += "\nmsgid \"Message " + std::to_string(i) + "\"\nmsgstr \"\"\n";
        WriteFile(dir / "new.po", catalog);
#ifdef __WINDOWS__
        slow = std::make_unique<ScopedEnv>("QUILLMERE_STANDIN_DELAY", "30000");
#else
        mkdir((dir / "bin").c_str(), 0755);
        WriteFile(dir / "bin/msgmerge", "#!/bin/sh\necho $$ > \"$0.pid\"\nprintf ..... >&2\n"
                                        "exec sleep 30\n");
        chmod((dir / "bin/msgmerge").c_str(), 0755);
        slow = std::make_unique<ScopedEnv>("PATH", dir / "bin" + ":/usr/bin:/bin");
#endif
    }
    std::unique_ptr<ScopedEnv> slow;
};
} // namespace

// A merge that takes a while shows how far it got; Cancel stops the tool at
// once and leaves every file as it was, with nothing to say.
TEST_F(MergeTest, ALongMergeShowsProgressAndCancelChangesNothing)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "out.po", "an older merge\n");
    StalledTool tool(dir);
    const std::vector<std::string> before = dir.Names();
    const std::string newCatalog = ReadFile(dir / "new.po");

    dlg.Show();
    Settle();
    wxStopWatch clock;
    long shownAt = -1;
    int range = 0, value = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   wxWindow* progress = ProgressWindow();
                   if (!progress)
                       return;
                   if (shownAt < 0)
                       shownAt = clock.Time();
                   for (wxWindow* child : progress->GetChildren())
                       if (auto* gauge = dynamic_cast<wxGauge*>(child))
                           range = gauge->GetRange(), value = gauge->GetValue();
                   // Once the bar has moved, as the user would.
                   if (value > 0)
                       PressButton(
                           static_cast<wxButton*>(wxWindow::FindWindowById(wxID_CANCEL, progress)));
               });
    timer.Start(50);
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    timer.Stop();
    const long ended = clock.Time();
    dlg.Hide();

    EXPECT_GE(shownAt, 400);
    EXPECT_EQ(range, 10);
    EXPECT_EQ(value, 5);
    EXPECT_LT(ended, 10000) << "Cancel did not stop the tool";
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(ReadFile(dir / "out.po"), "an older merge\n");
    EXPECT_EQ(ReadFile(dir / "old.po"), kOldPo);
    EXPECT_EQ(ReadFile(dir / "new.po"), newCatalog);
#ifndef __WINDOWS__
    const pid_t pid = std::stoi(ReadFile(dir / "bin/msgmerge.pid"));
    EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "the tool is still there";
#endif
}

#ifndef __WINDOWS__
// A merge over within half a second never shows the progress window. (Under
// Wine, starting a program alone takes longer than that.)
TEST_F(MergeTest, AQuickMergeShowsNoProgressWindow)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    mkdir((dir / "bin").c_str(), 0755);
    WriteFile(dir / "bin/msgmerge", "#!/bin/sh\nsleep 0.3\nexec /usr/bin/msgmerge \"$@\"\n");
    chmod((dir / "bin/msgmerge").c_str(), 0755);
    ScopedEnv path("PATH", dir / "bin" + ":/usr/bin:/bin");
    bool seen = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { seen = seen || ProgressWindow(); });
    timer.Start(20);
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    timer.Stop();

    ExpectFinished();
    EXPECT_FALSE(seen);
}

#else
// The command line Windows hands to msgmerge.exe must split back into the
// very arguments, whatever the paths hold: the stand-in echoes them.
TEST_F(MergeTest, ArgumentsReachTheToolWholeWhateverTheyHold)
{
    const char* const cases[][2] = {
        {"C:\\Old Files\\de alt.po", "D:\\new catalog.po"},
        {"say \"hi\".po", "\"quoted\"\\\".po"},
        {"%PATH% 100% ^x.po", "!var! ^^.po"},
        {"a&b|c<d>e.po", "(f) & g.po"},
        {"\xC3\x9C"
         "bersetzung \xC3\xB1.po",
         "\xE6\x97\xA5\xE6\x9C\xAC.po"},
        {"C:\\dir with space\\", "C:\\trailing\\\\"},
        {"-o.po", "--help"},
    };
    const ScopedEnv echo("QUILLMERE_STANDIN_ECHO", "1");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        boxes.boxes.clear();

        Merge(U(c[0]), U(c[1]), dir / "out.po");

        ExpectFinished();
        std::vector<std::string> received;
        std::istringstream lines(ReadFile(dir / "out.po"));
        for (std::string line; std::getline(lines, line);)
            received.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
        EXPECT_EQ(received, (std::vector<std::string>{"--no-fuzzy-matching", "--", c[0], c[1]}));
    }
}

// A second hard link to the output sees the merge: the file is written in
// place, not replaced (which would leave the other name with the old text).
TEST_F(MergeTest, OutputWithASecondHardLinkIsWrittenInPlace)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    WriteFile(dir / "out.po", "an older merge\n");
    std::filesystem::create_hard_link(dir / "out.po", dir / "backup.po");
    const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");

    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectFinished();
    EXPECT_EQ(ReadFile(dir / "out.po"), expected);
    EXPECT_EQ(ReadFile(dir / "backup.po"), expected);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"backup.po", "new.po", "old.po", "out.po"}));
}

// An output another program holds open without sharing it (an editor, a
// virus scanner) can be neither replaced nor written: the merge fails with
// the system's reason, and the output stays as it was.
TEST_F(MergeTest, OutputHeldOpenByAnotherProgramIsReportedAndKept)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    for (const bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "written in place" : "replaced");
        boxes.boxes.clear();
        WriteFile(dir / "out.po", "an older merge\n");
        if (inPlace)
            std::filesystem::create_hard_link(dir / "out.po", dir / "backup.po");
        const std::vector<std::string> before = dir.Names();
        const HANDLE held = CreateFileW(U(dir / "out.po").wc_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        Merge(dir / "old.po", dir / "new.po", dir / "out.po");
        CloseHandle(held);

        ExpectOneFailure("The output file \"" + U(dir / "out.po") + "\" could not be written: ");
        EXPECT_EQ(ReadFile(dir / "out.po"), "an older merge\n");
        EXPECT_EQ(dir.Names(), before);
        std::filesystem::remove(dir / "backup.po");
    }
}
#endif

TEST(ToolErrors, ProgressDotsAreDroppedAndLongListsCutKeepingTheLastLine)
{
    struct Case
    {
        std::string raw, shown;
    };
    auto lines = [](int from, int to)
    {
        std::string text;
        for (int i = from; i <= to; ++i)
            text += "x.po:" + std::to_string(i) + ": syntax error\n";
        return text;
    };
    const Case cases[] = {
        {"........ done.\n", ""},
        {"...msgmerge: write error\n", "msgmerge: write error"},
        {"msgmerge: error while opening \"a.po\" for reading: No such file or directory\n",
         "msgmerge: error while opening \"a.po\" for reading: No such file or directory"},
        {lines(1, 13), lines(1, 13).substr(0, lines(1, 13).size() - 1)},
        {lines(1, 15) + "msgmerge: found 15 fatal errors",
         lines(1, 12) + "(3 more lines)\nmsgmerge: found 15 fatal errors"},
        {std::string(100000, 'x') + "\nend\n", std::string(1000, 'x') + "\nend"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolErrorsForUser(c.raw), U(c.shown)) << c.raw.substr(0, 200);
}
