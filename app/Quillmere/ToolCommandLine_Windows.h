#ifndef TOOL_COMMAND_LINE_WINDOWS_H
#define TOOL_COMMAND_LINE_WINDOWS_H

#include <wx/string.h>

#include <string>
#include <vector>

struct ToolRun;

// Where 'program' is (beside this program, then along the PATH, never in the
// current folder) and the command line that gives it 'args' exactly, quoted
// by the C runtime's rules. False: it cannot be started so, and 'run' says
// why.
bool ToolCommandLine(const wxString& program, const std::vector<wxString>& args, wxString& tool,
                     std::wstring& commandLine, ToolRun& run);

#endif
