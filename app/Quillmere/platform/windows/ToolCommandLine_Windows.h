#ifndef TOOL_COMMAND_LINE_WINDOWS_H
#define TOOL_COMMAND_LINE_WINDOWS_H

#include "ToolEnd.h"

#include <wx/string.h>

#include <string>
#include <vector>

// Where 'program' is (beside this program, then along the PATH, never in the
// current folder) and the command line that gives it 'args' exactly, quoted
// by the C runtime's rules. False: it cannot be started so, and
// 'notStarted' says why.
bool ToolCommandLine(const wxString& program, const std::vector<wxString>& args, wxString& tool,
                     std::wstring& commandLine, ToolEnd& notStarted);

#endif
