// Merging on Linux: GNU msgmerge's own output, and what the POSIX file system
// and the search path bring.

#include "MergeFixture.h"
#include "WindowSupport.h"

#include <wx/stopwatch.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The merge every platform's tests expect is GNU msgmerge's own.
TEST_F(MergeTest, TheExpectedSmallMergeIsGnuMsgmergesOwn)
{
    WriteInputs();
    EXPECT_EQ(ReferenceMerge(dir / "old.po", dir / "new.po"), kMerged);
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
    WriteInputs();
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

// Names from an old archive, in ISO-8859-1, in the settings file: the files
// merged and written are those very files, not look-alikes named in UTF-8.
TEST_F(MergeTest, NamesThatAreNotUtf8InTheSettingsAreTheFilesMerged)
{
    WriteFile(dir / "alt\xe9.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    const std::string settings = "OldPath=" + dir / "alt\xe9.po" + "\nNewPath=" + dir / "new.po" +
                                 "\nSavePath=" + dir / "caf\xe9.po" + "\n";
    WriteFile(TestAppDir() + "/Quillmere.ini", settings);
    {
        CDlg_Quillmere fresh;
        PressButton(fresh.m_pBtnOK);
        fresh.m_pTextNewFileLoc->SetValue(U(dir / "neu.po")); // so that the file is written again
    }
    ExpectFinished();
    EXPECT_EQ(ReadFile(dir / "caf\xe9.po"), kMerged);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"alt\xe9.po", "caf\xe9.po", "new.po"}));
    EXPECT_EQ(ReadFile(TestAppDir() + "/Quillmere.ini"),
              "OldPath=" + dir / "alt\xe9.po" + "\nNewPath=" + dir / "neu.po" +
                  "\nSavePath=" + dir / "caf\xe9.po" + "\n");
}

TEST_F(MergeTest, OutputThroughASymbolicLinkLandsWhereItPointsWithItsPermissions)
{
    WriteInputs();
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    WriteFile(dir / "real/target.po", kPrecious);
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
    WriteInputs();
    const mode_t oldMask = umask(022);
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    umask(oldMask);

    ExpectFinished();
    struct stat st;
    ASSERT_EQ(stat((dir / "out.po").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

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
    WriteInputs();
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

// A merge over within half a second never shows the progress window. (Not
// tested under Wine, where starting a program alone takes longer than that.)
TEST_F(MergeTest, AQuickMergeShowsNoProgressWindow)
{
    WriteInputs();
    const auto tool = FakeMsgmerge::Slow(dir, 300);
    bool seen = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { seen = seen || ProgressWindow(); });
    timer.Start(20);
    wxStopWatch clock;
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    const long took = clock.Time();
    timer.Stop();

    ExpectFinished();
    if (took >= 500)
        GTEST_SKIP() << "the merge took " << took << " ms on this busy machine: not a quick one";
    EXPECT_FALSE(seen);
}

// The progress window says what msgmerge is doing: reading (no dots yet, the
// bar pulses), merging (the bar follows the messages its dots count), then
// writing the output.
TEST_F(MergeTest, TheProgressWindowSaysWhatTheMergeIsDoing)
{
    WriteInputs(100);
    const FakeMsgmerge tool(dir, "sleep 1\nprintf ..... >&2\nsleep 1\n"
                                 "printf '..... done.\\n' >&2\nexec sleep 30");
    std::vector<std::pair<wxString, int>> seen; // each new text or bar position
    int range = 0;
    ProgressWatch watch(
        [&](const ProgressShown& shown)
        {
            range = shown.range;
            if (seen.empty() || seen.back() != std::pair(shown.said, shown.value))
                seen.emplace_back(shown.said, shown.value);
            if (shown.said.StartsWith("Writing"))
                PressButton(shown.cancel);
        });
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    watch.Stop();

    const std::vector<std::pair<wxString, int>> expected = {
        {"Merging the translations into out.po...", 0},
        {"Merging the translations into out.po...", 50},
        {"Writing the merged catalog to out.po...", range},
    };
    EXPECT_GT(range, 50);
    EXPECT_EQ(seen, expected);
}

// An old catalog that can be read only once (a FIFO) is msgmerge's alone: the
// merge goes on without the proof, and the box says why the changes are not
// listed.
TEST_F(MergeTest, AnOldCatalogReadOnlyOnceIsMergedAndTheBoxSaysWhyNothingIsListed)
{
    WriteFile(dir / "new.po", kNewPo);
    ASSERT_EQ(mkfifo((dir / "old.po").c_str(), 0600), 0);
    // As a shell's process substitution would feed it.
    std::thread writer([this] { WriteFile(dir / "old.po", kOldPo); });
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    writer.join();
    ExpectFinished("2 messages: 1 translated, 1 untranslated, 0 fuzzy. 2 obsolete entries kept.\n\n"
                   "The changes could not be listed: the old catalog is not a plain file but a "
                   "named pipe or the like, which only msgmerge could read, once.");
    EXPECT_EQ(ReadFile(dir / "out.po"), kMerged);
}
