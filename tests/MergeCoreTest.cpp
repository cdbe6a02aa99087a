// The merge with no display at all: msgmerge's output into the output file,
// how far it got read as data from another thread, a stop request obeyed,
// several merges at once, and a batch of catalogs merged side by side.

#include "Catalogs.h"
#include "MergeBatch.h"
#include "MergeInputs.h"
#include "MergeTool.h"
#include "MsgmergeErrors.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

TEST(MergeCore, MergesWithNoDisplay)
{
    TempDir dir;
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    WriteFile(dir / "out.po", kPrecious);
    const MergeResult result = Merge(U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po")).Run();
    EXPECT_EQ(result.outcome, MergeResult::Merged) << result.reason;
    EXPECT_EQ(ReadFile(dir / "out.po"), kMerged);
    EXPECT_EQ(result.counts.translated, 1u);
    EXPECT_EQ(result.counts.untranslated, 1u);
    EXPECT_EQ(result.counts.obsolete, 2u);
}

namespace
{
// Waits for what a merge on its own thread shows, for half a minute at most.
bool Eventually(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Twelve translated messages, of which the new catalog keeps one: the
// merge asks before the output changes.
void WriteCatalogsThatObsoleteMost(const TempDir& dir)
{
    std::string oldPo = kOldPo, newPo = kNewPo;
    for (int i = 0; i < 12; ++i)
        oldPo += "\nmsgid \"Gone " + std::to_string(i) + "\"\nmsgstr \"Weg " + std::to_string(i) +
                 "\"\n";
    WriteFile(dir / "old.po", oldPo);
    WriteFile(dir / "new.po", newPo);
}
} // namespace

// Stopped once the stalled tool has said it is halfway: the tool goes, the
// output stays. How far it got is data, read from this thread.
TEST(MergeCore, ItsProgressIsDataAndAStopEndsIt)
{
    TempDir dir;
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "out.po", kPrecious);
    const auto fake = FakeMsgmerge::Stalled(dir);
    const std::vector<std::string> before = dir.Names();
    Merge merge(U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po"));
    merge.Start();
    ASSERT_TRUE(Eventually([&] { return merge.State().done >= 50; }));
    const MergeState state = merge.State();
    EXPECT_EQ(state.phase, MergeState::Merging);
    EXPECT_EQ(state.done, 50u);
    EXPECT_EQ(state.expected, 100u);
    merge.Stop(StopRequest::User);
    const MergeResult result = merge.Result();
    EXPECT_EQ(result.outcome, MergeResult::Cancelled) << result.reason;
    EXPECT_EQ(merge.State().phase, MergeState::Ended);
    EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
    EXPECT_EQ(dir.Names(), before);
#ifndef __WINDOWS__
    const pid_t pid = std::stoi(ReadFile(dir / "bin/msgmerge.pid"));
    EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "the tool is still there";
#endif
}

// The question waits, on the merge's thread, for its owner: msgmerge has
// ended, the output is untouched. Whatever ends the wait decides.
TEST(MergeCore, TheQuestionWaitsForItsOwnersAnswerOrAStop)
{
    enum Ending
    {
        GoOn,
        DoNot,
        Stop
    };
    for (const Ending ending : {GoOn, DoNot, Stop})
    {
        SCOPED_TRACE(ending);
        TempDir dir;
        WriteCatalogsThatObsoleteMost(dir);
        WriteFile(dir / "out.po", kPrecious);
        Merge merge(U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po"));
        int told = 0;
        merge.Start([&told] { ++told; });
        ASSERT_TRUE(Eventually([&] { return merge.State().phase == MergeState::Asking; }));
        EXPECT_TRUE(merge.Question().Contains("would become obsolete entries")) << merge.Question();
        EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
        if (ending == Stop)
            merge.Stop(StopRequest::Outside);
        else
            merge.Answer(ending == GoOn);
        const MergeResult result = merge.Result();
        EXPECT_EQ(told, 2); // asking, then ended
        if (ending == GoOn)
        {
            EXPECT_EQ(result.outcome, MergeResult::Merged) << result.reason;
            EXPECT_EQ(ReadFile(dir / "out.po"), ReferenceMerge(dir / "old.po", dir / "new.po"));
        }
        else
        {
            EXPECT_EQ(result.outcome, MergeResult::Cancelled) << result.reason;
            EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
        }
    }
}

// Merges share nothing: several at once in one process, each on its own
// thread, each gives msgmerge's bytes and its own report.
TEST(MergeCore, SeveralMergesRunAtOnce)
{
    TempDir dir;
    const int sizes[] = {3000, 500, 2000, 1000};
    std::vector<std::unique_ptr<Merge>> merges;
    for (const int size : sizes)
    {
        const std::string name = std::to_string(size);
        const CatalogPair catalogs = GenerateCatalogs(size);
        WriteFile(dir / (name + ".old.po"), catalogs.oldCatalog);
        WriteFile(dir / (name + ".new.po"), catalogs.newCatalog);
        merges.push_back(std::make_unique<Merge>(
            U(dir / (name + ".old.po")), U(dir / (name + ".new.po")), U(dir / (name + ".out.po"))));
    }
    for (auto& merge : merges)
        merge->Start();
    for (size_t i = 0; i < merges.size(); ++i)
    {
        const std::string name = std::to_string(sizes[i]);
        SCOPED_TRACE(name);
        const MergeResult result = merges[i]->Result();
        ASSERT_EQ(result.outcome, MergeResult::Merged) << result.reason;
        const std::string out = ReadFile(dir / (name + ".out.po"));
        EXPECT_EQ(out, ReferenceMerge(dir / (name + ".old.po"), dir / (name + ".new.po")));
        CatalogCounts counts;
        CatalogReader reader([&counts](const CatalogEntry& entry) { counts.Add(entry); });
        reader.Feed(out.data(), out.size());
        reader.Finish();
        EXPECT_EQ(result.counts.messages, counts.messages);
        EXPECT_EQ(result.counts.translated, counts.translated);
        EXPECT_TRUE(result.report.checked);
        EXPECT_EQ(result.report.lists[MergeReport::Lost].count, 0u);
    }
}

// A batch merges each catalog into its own output, two at a time here, and
// tells of each once as it ends; a catalog that fails (its old catalog
// missing) fails alone, its output as it was.
TEST(MergeBatch, EachCatalogIsMergedOrFailsAlone)
{
    TempDir dir;
    const int sizes[] = {1500, 300, 1000, 700, 800};
    const size_t missing = 3;
    std::vector<MergeBatch::Catalog> catalogs;
    for (size_t i = 0; i < std::size(sizes); ++i)
    {
        const std::string name = std::to_string(i);
        const CatalogPair pair = GenerateCatalogs(sizes[i]);
        if (i != missing)
            WriteFile(dir / (name + ".old.po"), pair.oldCatalog);
        WriteFile(dir / (name + ".new.po"), pair.newCatalog);
        WriteFile(dir / (name + ".out.po"), kPrecious);
        catalogs.push_back({U(dir / (name + ".old.po")), U(dir / (name + ".new.po")),
                            U(dir / (name + ".out.po"))});
    }
    std::vector<int> told(catalogs.size());
    std::vector<MergeResult> results(catalogs.size());
    MergeBatch batch(catalogs, 2);
    batch.Run(
        [&](size_t index, const MergeResult& result)
        {
            ++told[index];
            results[index] = result;
        });
    EXPECT_EQ(told, std::vector<int>(catalogs.size(), 1));
    EXPECT_EQ(batch.Now().ended, catalogs.size());
    for (size_t i = 0; i < catalogs.size(); ++i)
    {
        const std::string name = std::to_string(i);
        SCOPED_TRACE(name);
        if (i == missing)
        {
            EXPECT_EQ(results[i].outcome, MergeResult::Failed);
            EXPECT_EQ(ReadFile(dir / (name + ".out.po")), kPrecious);
            continue;
        }
        EXPECT_EQ(results[i].outcome, MergeResult::Merged) << results[i].reason;
        EXPECT_EQ(ReadFile(dir / (name + ".out.po")),
                  ReferenceMerge(dir / (name + ".old.po"), dir / (name + ".new.po")));
    }
}

// Each catalog's question comes to the batch's owner with the catalog's
// index, and its answer goes to that catalog alone.
TEST(MergeBatch, EachQuestionIsAnsweredForItsOwnCatalog)
{
    TempDir first, second;
    WriteCatalogsThatObsoleteMost(first);
    WriteCatalogsThatObsoleteMost(second);
    WriteFile(first / "out.po", kPrecious);
    WriteFile(second / "out.po", kPrecious);
    MergeBatch batch({{U(first / "old.po"), U(first / "new.po"), U(first / "out.po")},
                      {U(second / "old.po"), U(second / "new.po"), U(second / "out.po")}},
                     2);
    std::vector<size_t> asked;
    std::vector<MergeResult::Outcome> outcomes(2, MergeResult::Failed);
    batch.Run([&](size_t index, const MergeResult& result) { outcomes[index] = result.outcome; },
              [&](size_t index, const wxString&)
              {
                  asked.push_back(index);
                  return index == 1;
              });
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(outcomes,
              (std::vector<MergeResult::Outcome>{MergeResult::Cancelled, MergeResult::Merged}));
    EXPECT_EQ(ReadFile(first / "out.po"), kPrecious);
    EXPECT_EQ(ReadFile(second / "out.po"), ReferenceMerge(second / "old.po", second / "new.po"));
}

// A stop, from another thread, ends the running merges as Cancel does and
// starts no more: every catalog ends cancelled, every output as it was.
TEST(MergeBatch, AStopEndsTheRunningMergesAndStartsNoMore)
{
    TempDir dir;
    WriteFile(dir / "old.po", kOldPo);
    const auto fake = FakeMsgmerge::Stalled(dir);
    std::vector<MergeBatch::Catalog> catalogs;
    for (int i = 0; i < 4; ++i)
    {
        const std::string out = dir / ("out" + std::to_string(i) + ".po");
        WriteFile(out, kPrecious);
        catalogs.push_back({U(dir / "old.po"), U(dir / "new.po"), U(out)});
    }
    const std::vector<std::string> before = dir.Names();
    MergeBatch batch(catalogs, 2);
    std::vector<int> told(catalogs.size());
    std::vector<MergeResult::Outcome> outcomes(catalogs.size(), MergeResult::Merged);
    std::thread owner(
        [&]
        {
            batch.Run(
                [&](size_t index, const MergeResult& result)
                {
                    ++told[index];
                    outcomes[index] = result.outcome;
                });
        });
    // Both running merges stalled halfway, the other two not started.
    EXPECT_TRUE(Eventually([&] { return batch.Now().done >= 100; }));
    EXPECT_EQ(batch.Now().ended, 0u);
    batch.Stop(StopRequest::User);
    owner.join();
    EXPECT_EQ(told, std::vector<int>(catalogs.size(), 1));
    EXPECT_EQ(outcomes, std::vector<MergeResult::Outcome>(catalogs.size(), MergeResult::Cancelled));
    EXPECT_EQ(dir.Names(), before);
    for (const MergeBatch::Catalog& catalog : catalogs)
        EXPECT_EQ(ReadFile(catalog.outPath.utf8_string()), kPrecious);
}

// Shell scripts in msgmerge's place, on Linux.
#ifndef __WINDOWS__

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
        const MergeResult result =
            Merge(U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po")).Run();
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
