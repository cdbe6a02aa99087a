#ifndef TOOL_PROCESS_H
#define TOOL_PROCESS_H

// A tool's process as each platform starts, reads, waits for and stops it:
// its standard input empty, its standard output read as it comes (through a
// pipe on POSIX systems, a scratch file on Windows), its standard error
// kept (through a pipe on POSIX systems, a scratch file on Windows). If this
// program dies, the tool ends too. Nothing here waits longer than it is told
// to.

#include "ToolEnd.h"

#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

class ToolProcess
{
public:
    ToolProcess();
    ~ToolProcess(); // stops the tool if it still runs
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Starts 'program', found where the platform's shell would find it,
    // with 'args'. False: not started, and 'notStarted' says why.
    bool Start(const wxString& program, const std::vector<wxString>& args, ToolEnd& notStarted);

    // What one look at its standard output found.
    struct Output
    {
        enum
        {
            Data,    // 'data' and 'size': the next piece, valid until the next Read()
            Nothing, // yet
            End,
            Failed // 'error': the system's error code
        } what = Nothing;
        const char* data = nullptr;
        size_t size = 0;
        unsigned long error = 0;
    };
    // Waits at most 'ms' for more of its standard output.
    Output Read(int ms);

    // Waits at most 'ms' for it to end; true: it has ended.
    bool Ended(int ms);

    // Ends it at once.
    void Kill();

    // After it has ended: how (exited with a status, or otherwise).
    ToolEnd Finish();

    // What it has written to its standard error since the last call, added
    // to 'into'.
    void TakeErrors(std::string& into);

private:
    struct Handles;
    std::unique_ptr<Handles> m;
};

// The tool's own text for 'english' (a message of GNU gettext's tools) as
// the tool prints it for this user: in their language where gettext's
// catalogs have it (Linux); Windows' msgmerge.exe speaks English.
std::string ToolText(const char* english);

#endif
