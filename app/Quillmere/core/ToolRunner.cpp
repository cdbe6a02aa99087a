// What every platform shares in running a tool: feeding its output to the
// sink, and looking at the time set whether to stop it.

#include "ToolRunner.h"
#include "ErrorText.h"
#include "ToolProcess.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace
{
// The time between two looks at its standard error and the stop request:
// often enough for the progress shown and a Cancel to seem immediate.
const std::chrono::milliseconds kLookEvery(100);

// When the next look is due, and until then how long there is to wait.
class LookClock
{
public:
    int MsLeft() const
    {
        const auto left = m_due - std::chrono::steady_clock::now();
        return int(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }

    // True when its time has come, or at once if 'now'; the next is due a
    // while later.
    bool Due(bool now = false)
    {
        const auto time = std::chrono::steady_clock::now();
        if (!now && time < m_due)
            return false;
        m_due = time + kLookEvery;
        return true;
    }

private:
    std::chrono::steady_clock::time_point m_due = std::chrono::steady_clock::now() + kLookEvery;
};

void PassErrors(ToolProcess& process, ToolSink& sink)
{
    std::string errors;
    process.TakeErrors(errors);
    if (!errors.empty())
        sink.Errors(errors.data(), errors.size());
}
} // namespace

ToolEnd RunTool(const wxString& program, const std::vector<wxString>& args, ToolSink& sink,
                const StopRequest& stop)
{
    ToolProcess process;
    ToolEnd end;
    if (!process.Start(program, args, end))
        return end;

    // What it has said so far; true: stop. Its output is not in place yet.
    auto look = [&]
    {
        PassErrors(process, sink);
        return stop.StopsAt(WritePoint::Untouched);
    };
    LookClock clock;
    bool stopped = false, lost = false;
    wxString reason;
    for (bool more = true; more && !stopped && !lost;)
    {
        const ToolProcess::Output out = process.Read(clock.MsLeft());
        if (out.what == ToolProcess::Output::Data)
            lost = !sink.Output(out.data, out.size, reason);
        else if (out.what == ToolProcess::Output::Failed)
            lost = true, reason = SystemErrorText(out.error);
        more = out.what != ToolProcess::Output::End;
        // Once more when its output ends or cannot go on, whenever the last look was.
        if (clock.Due(!more || lost))
            stopped = look();
    }
    while (!stopped && !lost && !process.Ended(clock.MsLeft()))
        if (clock.Due())
            stopped = look();
    // Stopped, or nothing more of its output can be kept: do not let it run on.
    if (stopped || lost)
        process.Kill();

    end = process.Finish();
    PassErrors(process, sink);
    if (stopped)
        end.how = ToolEnd::Stopped;
    else if (lost)
    {
        end.how = ToolEnd::OutputLost;
        end.reason = reason;
    }
    return end;
}
