#ifndef MERGE_TOOL_H
#define MERGE_TOOL_H

#include <wx/string.h>

#include <string>
#include <vector>

class AtomicFile;

// Runs GNU gettext's msgmerge on the old and new catalogs, without a command
// interpreter. Its output passes through this program into a pending file,
// every write checked, and takes the output file's place only when msgmerge
// succeeded and all of it is written; on any failure the output file and the
// inputs are left exactly as they were. The program's windows stay disabled,
// but painted, while msgmerge runs.
// On failure returns false and says in 'reason' what went wrong.
bool RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                 wxString& reason);

// msgmerge's standard error as the user should read it: without the progress
// dots, and no more than a screenful.
wxString ToolErrorsForUser(const std::string& stderrText);

// How running the tool went; the platform's RunTool() fills it in.
struct ToolRun
{
    enum Outcome
    {
        NotStarted, // code: the system error
        Exited,     // code: the exit status
        Abnormal,   // ended otherwise, as 'abnormal' says
        OutputLost  // its output could not be written, as 'abnormal' says; it was stopped
    } outcome = NotStarted;
    int code = 0;
    bool notFound = false;
    wxString abnormal;
    std::string errors; // its standard error, at most 64 KiB
};

// Runs msgmerge, found on the executable search path, with 'args', and
// writes its standard output into 'out' as it comes. Waits on this thread,
// running the event loop so that the windows stay painted; if the program
// dies, msgmerge ends too.
ToolRun RunTool(const std::vector<wxString>& args, AtomicFile& out);

#endif
