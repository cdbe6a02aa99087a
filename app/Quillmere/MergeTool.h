#ifndef MERGE_TOOL_H
#define MERGE_TOOL_H

#include <wx/string.h>

#include <string>
#include <vector>

class AtomicFile;

// Runs GNU gettext's msgmerge on the old and new catalogs, without a command
// interpreter. Its output goes to a new file beside the output file, which
// replaces the output file only when msgmerge succeeds; on any failure the
// output file and the inputs are left exactly as they were. The program's
// windows stay disabled, but painted, while msgmerge runs.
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
        Abnormal    // ended otherwise, as 'abnormal' says
    } outcome = NotStarted;
    int code = 0;
    bool notFound = false;
    wxString abnormal;
    std::string errors; // its standard error, at most 64 KiB
};

// Runs msgmerge, found on the executable search path, with 'args'; its
// standard output goes into 'out'. Waits on this thread, keeping the program's
// windows painted but closed to input.
ToolRun RunTool(const std::vector<wxString>& args, AtomicFile& out);

#endif
