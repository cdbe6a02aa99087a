#ifndef TOOL_RUNNER_H
#define TOOL_RUNNER_H

// Running an external program and nothing more: its standard output goes into
// a sink as it comes, its standard error is kept for the user, and whoever
// waits for it hears how far it got and says when to stop it.

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

// Called every 100 ms while a tool runs (not more often, so that a tool
// writing fast is not held up), and once more when its output ends, with
// what it has written to its standard error so far; true: stop it. The
// dialog keeps its windows painted meanwhile; with none, the run just waits.
using ToolTick = std::function<bool(unsigned long long errorBytes)>;

// Where the tool's standard output goes, piece by piece. A piece it cannot
// take (false, with the reason) stops the tool.
class ToolSink
{
public:
    virtual bool Write(const char* data, size_t size, wxString& reason) = 0;

protected:
    ~ToolSink() = default;
};

// A tool's standard error as the user should read it, however much there is:
// without lines of progress dots, its first lines, how many more there were,
// and its last line, which usually sums up. Fed as it is read; its memory
// stays bounded.
class ToolErrors
{
public:
    void Feed(const char* data, size_t size);
    wxString ForUser();

private:
    void EndLine();

    std::string m_line;               // the line being read, cut when very long
    std::vector<std::string> m_first; // the first lines, shown
    std::string m_last;               // the latest line after them
    size_t m_more = 0;                // lines between the first and the latest
};

// How a run ended.
struct ToolRun
{
    enum Outcome
    {
        NotStarted, // code: the system error; 'abnormal' may say more
        Exited,     // code: the exit status
        Stopped,    // as the tick asked
        Abnormal,   // ended otherwise, as 'abnormal' says
        OutputLost  // the sink refused its output, for the reason in 'abnormal'; it was stopped
    } outcome = NotStarted;
    int code = 0;
    bool notFound = false;
    wxString abnormal;
    ToolErrors errors; // its standard error
};

// Runs 'program', found where the platform's shell would find it, with
// 'args', and writes its standard output into 'sink', waiting on this thread
// and asking 'tick' (may be empty) as it waits. If this program dies, the
// tool ends too.
ToolRun RunTool(const wxString& program, const std::vector<wxString>& args, ToolSink& sink,
                const ToolTick& tick);

#endif
