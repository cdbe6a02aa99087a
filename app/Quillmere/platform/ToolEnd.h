#ifndef TOOL_END_H
#define TOOL_END_H

#include <wx/string.h>

// How a tool's run ended, in the system's terms; whoever ran it puts it into
// words for the user.
struct ToolEnd
{
    enum How
    {
        Exited,        // with exit status 'code'
        Signalled,     // ended by signal 'code', named 'signalName' (POSIX systems)
        Crashed,       // ended by exception 'code' (Windows)
        NotFound,      // no such program where it is looked for
        NotStarted,    // system error 'code'; 'program' and 'interpreter' where known
        ArgumentUnfit, // 'program' reads its arguments in a code page that cannot hold 'argument'
        Stopped,       // as asked
        OutputLost     // its output could not be kept, for 'reason'; it was ended
    } how = NotStarted;
    unsigned long code = 0;
    wxString program;     // the program's file
    wxString interpreter; // a script's interpreter that was not found
    wxString argument;
    wxString signalName;
    wxString reason;
};

#endif
