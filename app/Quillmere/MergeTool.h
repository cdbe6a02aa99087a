#ifndef MERGE_TOOL_H
#define MERGE_TOOL_H

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class AtomicFile;
struct CatalogCounts;

// A running merge as the event loop sees it: its output passing through, how
// far msgmerge got, and a way to stop it. RunTool() attaches to it while the
// tool runs.
class ToolControl
{
public:
    // Bytes msgmerge wrote to its standard error so far: one progress dot
    // for every ten messages of the new catalog.
    unsigned long long ErrorBytes() const { return m_errorBytes ? m_errorBytes() : 0; }
    bool Running() const { return bool(m_stop); }

    // Ends the tool at once; the merge then ends as cancelled.
    void Stop()
    {
        m_stopped = true;
        if (m_stop)
            m_stop();
    }
    bool Stopped() const { return m_stopped; }

    std::function<void(const char* data, size_t size)> onOutput; // each piece, once written

    // For RunTool(), and for RunMsgmerge() while it writes the output.
    void Attach(std::function<void()> stop, std::function<unsigned long long()> errorBytes)
    {
        m_stop = std::move(stop);
        m_errorBytes = std::move(errorBytes);
        if (m_stopped)
            m_stop();
    }
    void Detach() { m_stop = nullptr, m_errorBytes = nullptr; }

private:
    std::function<void()> m_stop;
    std::function<unsigned long long()> m_errorBytes;
    bool m_stopped = false;
};

enum class MergeOutcome
{
    Merged,
    Failed,
    Cancelled // by ToolControl::Stop(); nothing changed
};

// Runs GNU gettext's msgmerge on the old and new catalogs, without a command
// interpreter. Its output passes through this program into a pending file,
// every write checked, and takes the output file's place only when msgmerge
// succeeded and all of it is written; on any failure the output file and the
// inputs are left exactly as they were. The program's windows stay disabled,
// but painted, while msgmerge runs.
// Merged: 'counts' says what the output catalog holds. Failed: 'reason' says
// what went wrong.
MergeOutcome RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                         ToolControl& control, wxString& reason, CatalogCounts& counts);

// msgmerge's standard error as the user should read it, however much there
// is: without the progress dots, its first lines, how many more there were,
// and its last line, which says how it ended. Fed as it is read; its memory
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

wxString ToolErrorsForUser(const std::string& stderrText);

// How running the tool went; the platform's RunTool() fills it in.
struct ToolRun
{
    enum Outcome
    {
        NotStarted, // code: the system error; 'abnormal' may say more
        Exited,     // code: the exit status
        Abnormal,   // ended otherwise, as 'abnormal' says
        OutputLost  // its output could not be written, as 'abnormal' says; it was stopped
    } outcome = NotStarted;
    int code = 0;
    bool notFound = false;
    wxString abnormal;
    ToolErrors errors; // its standard error
};

// Runs msgmerge, found on the executable search path, with 'args', and
// writes its standard output into 'out' as it comes, handing each piece
// written to control.onOutput. Waits on this thread, running the event loop
// so that the windows stay painted; if the program dies, msgmerge ends too.
ToolRun RunTool(const std::vector<wxString>& args, AtomicFile& out, ToolControl& control);

#endif
