// The merge with no display at all, as the benchmark runs it: msgmerge's
// output into the output file, its progress heard through the tick that the
// dialog otherwise uses to keep its windows painted, and a stop request
// obeyed.

#include "Catalogs.h"
#include "MergeInputs.h"
#include "MergeTool.h"
#include "MsgmergeErrors.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <csignal>

TEST(MergeCore, MergesWithNoDisplay)
{
    TempDir dir;
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    WriteFile(dir / "out.po", kPrecious);
    const MergeResult result = RunMsgmerge(U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po"),
                                           nullptr, StopRequest());
    EXPECT_EQ(result.outcome, MergeResult::Merged) << result.reason;
    EXPECT_EQ(ReadFile(dir / "out.po"), kMerged);
    EXPECT_EQ(result.counts.translated, 1u);
    EXPECT_EQ(result.counts.untranslated, 1u);
    EXPECT_EQ(result.counts.obsolete, 2u);
}

// Stopped once the stalled tool has said it is halfway: the tool goes, the
// output stays.
TEST(MergeCore, TheTickHearsTheProgressDotsAndAStopAskedThereStopsTheMerge)
{
    TempDir dir;
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "out.po", kPrecious);
    const auto fake = FakeMsgmerge::Stalled(dir);
    const std::vector<std::string> before = dir.Names();
    unsigned long long heard = 0;
    StopRequest stop;
    const MergeResult result = RunMsgmerge(
        U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po"),
        [&](unsigned long long dots)
        {
            heard = dots;
            if (dots >= 5)
                stop.Ask(StopRequest::User);
        },
        stop);
    EXPECT_EQ(result.outcome, MergeResult::Cancelled) << result.reason;
    EXPECT_EQ(heard, 5u);
    EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
    EXPECT_EQ(dir.Names(), before);
#ifndef __WINDOWS__
    const pid_t pid = std::stoi(ReadFile(dir / "bin/msgmerge.pid"));
    EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "the tool is still there";
#endif
}

// Shell scripts in msgmerge's place, on Linux.
#ifndef __WINDOWS__

// A stop that comes after the tool has ended, when only the output is left
// to write, still leaves the output as it was.
TEST(MergeCore, AStopAskedAfterTheToolEndedChangesNothing)
{
    TempDir dir;
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    WriteFile(dir / "out.po", kPrecious);
    const FakeMsgmerge fake(dir, "echo $$ > \"$0.pid\"\nexec /usr/bin/msgmerge \"$@\"");
    const std::vector<std::string> before = dir.Names();
    StopRequest stop;
    const MergeResult result = RunMsgmerge(
        U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po"),
        [&](unsigned long long)
        {
            // Gone, not a zombie: the runner has collected it.
            const std::string pid = ReadFile(dir / "bin/msgmerge.pid");
            if (!pid.empty() && kill(std::stoi(pid), 0) != 0)
                stop.Ask(StopRequest::Outside);
        },
        stop);
    EXPECT_TRUE(stop.Asked());
    EXPECT_EQ(result.outcome, MergeResult::Cancelled) << result.reason;
    EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
    EXPECT_EQ(dir.Names(), before);
}

// A msgmerge that ends with status 0 though its catalog was cut short (here a
// wrapper script whose msgmerge was ended by the pipe closing behind head)
// must not replace the output, wherever the cut falls: mid-line, at the end
// of a whole entry, or in an entry before its translation.
TEST(MergeCore, ACatalogCutShortDoesNotReplaceTheOutput)
{
    TempDir dir;
    const CatalogPair catalogs = GenerateCatalogs(2000);
    WriteFile(dir / "old.po", catalogs.oldCatalog);
    WriteFile(dir / "new.po", catalogs.newCatalog);
    const std::string merged = ReferenceMerge(dir / "old.po", dir / "new.po");
    const std::pair<const char*, size_t> cases[] = {
        {"mid-line", merged.size() / 2 + 7},
        {"after a whole entry", merged.find("\n\n", merged.size() / 3) + 1},
        {"before a translation", merged.find("msgstr", merged.size() / 3)},
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE(what);
        WriteFile(dir / "out.po", kPrecious);
        const FakeMsgmerge fake(dir, "/usr/bin/msgmerge \"$@\" | head -c " + std::to_string(bytes) +
                                         "\nexit 0");
        const MergeResult result = RunMsgmerge(U(dir / "old.po"), U(dir / "new.po"),
                                               U(dir / "out.po"), nullptr, StopRequest());
        EXPECT_EQ(result.outcome, MergeResult::Failed);
        EXPECT_EQ(result.reason, "msgmerge reported success, but the merged catalog it wrote ends "
                                 "before the catalog does, as when msgmerge is stopped from "
                                 "outside. The output file was left as it was.");
        EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
    }
}

#endif

TEST(MsgmergeErrors, ProgressDotsAreDroppedAndLongListsCutKeepingTheLastLine)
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
    {
        MsgmergeErrors errors;
        errors.Feed(c.raw.data(), c.raw.size());
        EXPECT_EQ(errors.ForUser(), U(c.shown)) << c.raw.substr(0, 200);
    }
}

// A console program's set-up: no display is opened, and none is needed.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
        return 2;
    wxSetAssertHandler(FailOnAssert);
    wxLog::SetActiveTarget(new wxLogStderr);
    return RUN_ALL_TESTS();
}
