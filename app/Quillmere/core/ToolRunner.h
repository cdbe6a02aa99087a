#ifndef TOOL_RUNNER_H
#define TOOL_RUNNER_H

// Running an external program and nothing more: its standard output and
// error go into a sink as they come, and a stop request ends it.

#include "StopRequest.h"
#include "ToolEnd.h"

#include <wx/string.h>

#include <vector>

// Where the tool's output goes, piece by piece.
class ToolSink
{
public:
    // A piece of its standard output; one it cannot take (false, with the
    // reason) stops the tool.
    virtual bool Output(const char* data, size_t size, wxString& reason) = 0;
    // A piece of its standard error, given as it comes (at least every
    // 100 ms) and at its end.
    virtual void Errors(const char* data, size_t size) = 0;

protected:
    ~ToolSink() = default;
};

// Runs 'program', found where the platform's shell would find it, with
// 'args', and writes its output into 'sink', waiting on this thread; 'stop',
// looked at every 100 ms, ends it. If this program dies, the tool ends too.
ToolEnd RunTool(const wxString& program, const std::vector<wxString>& args, ToolSink& sink,
                const StopRequest& stop);

#endif
