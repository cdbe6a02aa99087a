#ifndef TOOL_RUNNER_H
#define TOOL_RUNNER_H

// Running an external program and nothing more: its standard output and
// error go into a sink as they come, whoever waits for it is called back
// meanwhile, and a stop request ends it.

#include "StopRequest.h"
#include "ToolEnd.h"

#include <wx/string.h>

#include <functional>
#include <vector>

// Called every 100 ms while a tool runs (not more often, so that a tool
// writing fast is not held up), and once more when its output ends: the
// dialog keeps its windows painted meanwhile and hears the user.
using ToolTick = std::function<void()>;

// Where the tool's output goes, piece by piece.
class ToolSink
{
public:
    // A piece of its standard output; one it cannot take (false, with the
    // reason) stops the tool.
    virtual bool Output(const char* data, size_t size, wxString& reason) = 0;
    // A piece of its standard error, given before each tick and at its end.
    virtual void Errors(const char* data, size_t size) = 0;

protected:
    ~ToolSink() = default;
};

// Runs 'program', found where the platform's shell would find it, with
// 'args', and writes its output into 'sink', waiting on this thread and
// asking 'tick' (may be empty) as it waits; 'stop', read after each tick,
// ends it. If this program dies, the tool ends too.
ToolEnd RunTool(const wxString& program, const std::vector<wxString>& args, ToolSink& sink,
                const ToolTick& tick, const StopRequest& stop);

#endif
