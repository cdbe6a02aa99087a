// The tool runner alone, with the stand-in msgmerge (standin_msgmerge.cpp):
// what reaches the sink, how the run ends, and what ends it early.

#include "ToolRunner.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifdef __WINDOWS__
#include <windows.h>
#endif

namespace
{
// Keeps what the tool says; may refuse its output, or ask a stop once it has
// reported progress.
class Sink : public ToolSink
{
public:
    bool Output(const char* data, size_t size, wxString& reason) override
    {
        ++pieces;
        output.append(data, size);
        reason = refusal;
        return refusal.empty();
    }
    void Errors(const char* data, size_t size) override
    {
        errors.append(data, size);
        reported = true;
        if (stopOnProgress && errors.find('.') != std::string::npos)
            stopOnProgress->Ask(StopRequest::User);
    }

    std::string output, errors;
    std::atomic<bool> reported{false}; // it has written to its standard error
    size_t pieces = 0;
    wxString refusal;
    StopRequest* stopOnProgress = nullptr;
};

// The one call of the runner: 'program' (the stand-in unless named) with
// 'args'.
ToolEnd RunWith(const std::vector<wxString>& args, Sink& sink, const StopRequest& stop = {},
                const wxString& program = "msgmerge")
{
    return RunTool(program, args, sink, stop);
}

// The search path with the stand-in's folder first: on Windows as
// script/test-windows names it (under Wine the build's paths are not the
// program's), elsewhere where the build put it.
std::string PathWithTheStandinFirst()
{
    wxString path;
    wxGetEnv("PATH", &path);
#ifdef __WINDOWS__
    wxString dir;
    wxGetEnv("QUILLMERE_STANDIN_DIR", &dir);
    return (dir + ";" + path).utf8_string();
#else
    return STANDIN_DIR ":" + path.utf8_string();
#endif
}

// The stand-in writes in text mode on Windows: its line ends as on Linux.
std::string Lines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Messages enough for more output than the runner reads at once (64 kB
// through a pipe on Linux, 256 kB on Windows).
const int kMany = 6000;

// A catalog of 'messages' translated messages, numbered in order.
std::string Catalog(int messages)
{
    std::string text = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    char entry[80];
    for (int i = 0; i < messages; ++i)
    {
        std::snprintf(entry, sizeof entry, "\nmsgid \"message %06d\"\nmsgstr \"Nachricht %06d\"\n",
                      i, i);
        text += entry;
    }
    return text;
}
} // namespace

// An output many times the size of a pipe's buffer reaches the sink whole
// and in order, in pieces. (Merged with itself, a catalog comes out as it
// is.)
TEST(RunTool, GivesTheSinkTheWholeOutputInOrder)
{
    TempDir dir;
    const std::string catalog = Catalog(kMany);
    WriteFile(dir / "cat.po", catalog);
    const ScopedEnv path("PATH", PathWithTheStandinFirst());
    Sink sink;
    const ToolEnd end =
        RunWith({"--no-fuzzy-matching", U(dir / "cat.po"), U(dir / "cat.po")}, sink);
    EXPECT_EQ(end.how, ToolEnd::Exited);
    EXPECT_EQ(end.code, 0u);
    const std::string output = Lines(sink.output);
    const size_t same =
        std::mismatch(output.begin(), output.end(), catalog.begin(), catalog.end()).first -
        output.begin();
    EXPECT_TRUE(output == catalog) << output.size() << " bytes of " << catalog.size()
                                   << ", the first " << same << " as they should be";
    EXPECT_GT(sink.pieces, 1u);
    // A dot for every ten messages, then its last word.
    EXPECT_EQ(Lines(sink.errors), std::string(kMany / 10, '.') + "... done.\n");
}

// What the tool writes to its standard error, and its exit status.
TEST(RunTool, PassesStandardErrorAndTheExitStatus)
{
    TempDir dir;
    WriteFile(dir / "cat.po", Catalog(3));
    const ScopedEnv path("PATH", PathWithTheStandinFirst());
    struct Case
    {
        std::vector<wxString> args;
        unsigned long code;
        std::string errors; // how they begin
    };
    const Case cases[] = {
        {{"--no-fuzzy-matching", U(dir / "cat.po"), U(dir / "cat.po")}, 0, "... done.\n"},
        {{"--no-fuzzy-matching", "--", U(dir / "none.po"), U(dir / "cat.po")},
         1,
         "msgmerge: error while opening \"" + dir / "none.po" + "\" for reading: "},
        {{"--fuzzy"}, 2, "msgmerge: expected --no-fuzzy-matching\n"},
        {{"--no-fuzzy-matching", U(dir / "cat.po")},
         2,
         "msgmerge: expected exactly two input files\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.errors);
        Sink sink;
        const ToolEnd end = RunWith(c.args, sink);
        EXPECT_EQ(end.how, ToolEnd::Exited);
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(Lines(sink.errors).substr(0, c.errors.size()), c.errors);
    }
}

TEST(RunTool, SaysWhenThereIsNoSuchProgram)
{
    Sink sink;
    const ToolEnd end = RunWith({}, sink, {}, "quillmere-no-such-program");
    EXPECT_EQ(end.how, ToolEnd::NotFound);
    EXPECT_EQ(sink.output + sink.errors, "");
}

// A stop asked once the tool has reported progress ends it there: it never
// writes its output nor its last word.
TEST(RunTool, AStopRequestEndsTheTool)
{
    TempDir dir;
    WriteFile(dir / "cat.po", Catalog(200));
    const ScopedEnv path("PATH", PathWithTheStandinFirst());
    const ScopedEnv slow("QUILLMERE_STANDIN_DELAY", "30000");
    StopRequest stop;
    Sink sink;
    sink.stopOnProgress = &stop;
    const ToolEnd end =
        RunWith({"--no-fuzzy-matching", U(dir / "cat.po"), U(dir / "cat.po")}, sink, stop);
    EXPECT_EQ(end.how, ToolEnd::Stopped);
    EXPECT_EQ(sink.output, "");
    EXPECT_EQ(Lines(sink.errors), std::string(10, '.'));
}

// Output the sink cannot take ends the tool, for the sink's reason.
TEST(RunTool, OutputTheSinkCannotTakeEndsTheTool)
{
    TempDir dir;
    WriteFile(dir / "cat.po", Catalog(kMany));
    const ScopedEnv path("PATH", PathWithTheStandinFirst());
    Sink sink;
    sink.refusal = "the disk is full";
    const ToolEnd end =
        RunWith({"--no-fuzzy-matching", U(dir / "cat.po"), U(dir / "cat.po")}, sink);
    EXPECT_EQ(end.how, ToolEnd::OutputLost);
    EXPECT_EQ(end.reason, "the disk is full");
    EXPECT_EQ(sink.pieces, 1u);
#ifndef __WINDOWS__
    // It has more to write than the pipe holds: unless ended, it would wait
    // there for ever. (On Windows it writes into a file, and may be done.)
    EXPECT_EQ(Lines(sink.errors).find("done"), std::string::npos) << sink.errors;
#endif
}

#ifdef __WINDOWS__
// A file this program has open while a tool starts, as a merge beside it
// reads its catalog, is not handed to the tool: the tool would hold it for
// its whole run, and that merge could not replace it.
TEST(RunTool, GetsNoFileThisProgramHasOpen)
{
    TempDir dir;
    WriteFile(dir / "cat.po", Catalog(200));
    WriteFile(dir / "held.po", "held");
    WriteFile(dir / "merged.po", "merged");
    const ScopedEnv path("PATH", PathWithTheStandinFirst());
    const ScopedEnv slow("QUILLMERE_STANDIN_DELAY", "30000");
    StopRequest stop;
    Sink sink;
    wxFile held(U(dir / "held.po"));
    ASSERT_TRUE(held.IsOpened());
    std::atomic<bool> ran{false};
    std::thread beside(
        [&]
        {
            RunWith({"--no-fuzzy-matching", U(dir / "cat.po"), U(dir / "cat.po")}, sink, stop);
            ran = true;
        });
    // Until the tool runs; a tool that never started ends the wait too.
    while (!sink.reported && !ran)
        wxMilliSleep(10);
    EXPECT_TRUE(sink.reported) << "the tool did not run";
    held.Close();
    EXPECT_TRUE(MoveFileExW(U(dir / "merged.po").wc_str(), U(dir / "held.po").wc_str(),
                            MOVEFILE_REPLACE_EXISTING))
        << "error " << GetLastError();
    stop.Ask(StopRequest::User);
    beside.join();
    EXPECT_EQ(ReadFile(dir / "held.po"), "merged");
}
#endif
