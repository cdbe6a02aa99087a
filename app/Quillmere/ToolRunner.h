#ifndef TOOL_RUNNER_H
#define TOOL_RUNNER_H

// Running an external program and nothing more: its standard output goes into
// a sink as it comes, its standard error is kept for the user, and how far it
// got and whether to stop it are shared with the window that shows it.

#include <wx/string.h>

#include <string>
#include <vector>

// Between a running tool and the progress window, on the GUI thread.
struct ToolProgress
{
    bool running = false;              // there is something to wait for and to stop
    unsigned long long errorBytes = 0; // what the tool wrote to its standard error so far
    bool stopRequested = false;        // by the user; the run ends soon after
};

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
        Stopped,    // as asked through ToolProgress
        Abnormal,   // ended otherwise, as 'abnormal' says
        OutputLost  // the sink refused its output, for the reason in 'abnormal'; it was stopped
    } outcome = NotStarted;
    int code = 0;
    bool notFound = false;
    wxString abnormal;
    ToolErrors errors; // its standard error
};

// Runs 'program', found where the platform's shell would find it, with
// 'args', and writes its standard output into 'sink'. Waits on this thread,
// running the event loop so that the windows stay painted; ten times a second
// it updates 'progress' and obeys its stop request. If this program dies, the
// tool ends too.
ToolRun RunTool(const wxString& program, const std::vector<wxString>& args, ToolSink& sink,
                ToolProgress& progress);

#endif
