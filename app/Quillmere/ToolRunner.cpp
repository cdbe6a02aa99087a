// What every platform shares in running a tool: feeding its output to the
// sink, asking whether to stop, turning the run into an outcome, and reading
// its standard error.

#include "ToolRunner.h"
#include "ToolProcess.h"

#include <wx/intl.h>
#include <wx/strconv.h>

#include <algorithm>
#include <chrono>

namespace
{
const size_t kFirstLines = 12;
const size_t kMaxLineBytes = 1000;

// The tool writes in the charset of the locale it inherits from us, which is
// UTF-8 in most sessions and may be a legacy one (ISO-8859-1, say); text in
// a legacy charset is seldom valid UTF-8, so UTF-8 is tried first. A line
// that decodes neither way keeps its odd bytes as octal escapes rather than
// disappear.
wxString Decoded(const std::string& line)
{
    wxString text = wxString::FromUTF8(line);
    if (text.empty())
        text = wxString(line.c_str(), wxCSConv(wxFONTENCODING_SYSTEM));
    if (text.empty())
        text = wxString(line.c_str(), wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL));
    return text;
}
} // namespace

void ToolErrors::Feed(const char* data, size_t size)
{
    for (const char* end = data + size; data < end; ++data)
    {
        if (*data == '\n' || *data == '\r')
            EndLine();
        else if (m_line.size() < kMaxLineBytes)
            m_line += *data;
    }
}

void ToolErrors::EndLine()
{
    // Progress is a run of dots, ended by " done." when the merge gets there.
    const size_t text = m_line.find_first_not_of(". \t");
    std::string line = text == std::string::npos ? std::string() : m_line.substr(text);
    m_line.clear();
    line.erase(line.find_last_not_of(" \t") + 1);
    if (line.empty() || line == "done.")
        return;
    if (m_first.size() < kFirstLines)
        m_first.push_back(std::move(line));
    else
    {
        m_more += !m_last.empty();
        m_last = std::move(line);
    }
}

wxString ToolErrors::ForUser()
{
    EndLine();
    wxString shown;
    for (const std::string& line : m_first)
        shown << Decoded(line) << '\n';
    if (m_more)
        // TRANSLATORS: how many of msgmerge's lines are not shown. (The
        // English words are the same for one line.)
        shown << wxString::Format(wxPLURAL("(%zu more lines)", "(%zu more lines)", m_more), m_more)
              << "\n";
    if (!m_last.empty())
        shown << Decoded(m_last);
    return shown.Trim();
}

namespace
{
// The time between two asks of the tick: often enough for a responsive
// window (the progress window updates as often), seldom enough that a tool
// writing fast is not held up by it (under Wine each ask of the dialog's
// tick takes 2 to 4 ms).
const std::chrono::milliseconds kTickEvery(100);

// Asks the tick when its time has come, or at once if 'now'; until then,
// how long there is to wait.
class TickClock
{
public:
    TickClock(const ToolTick& tick, const ToolProcess& process) : m_tick(tick), m_process(process)
    {
    }

    int MsLeft() const
    {
        const auto left = m_due - std::chrono::steady_clock::now();
        return int(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }

    // True: the tick says stop.
    bool Stopping(bool now = false)
    {
        const auto time = std::chrono::steady_clock::now();
        if (!now && time < m_due)
            return false;
        m_due = time + kTickEvery;
        return m_tick && m_tick(m_process.ErrorBytes());
    }

private:
    const ToolTick& m_tick;
    const ToolProcess& m_process;
    std::chrono::steady_clock::time_point m_due = std::chrono::steady_clock::now() + kTickEvery;
};
} // namespace

ToolRun RunTool(const wxString& program, const std::vector<wxString>& args, ToolSink& sink,
                const ToolTick& tick)
{
    ToolRun run;
    ToolProcess process;
    if (!process.Start(program, args, run))
        return run;

    TickClock clock(tick, process);
    bool stopped = false, lost = false;
    wxString reason;
    for (bool more = true; more && !stopped && !lost;)
    {
        const ToolProcess::Output out = process.Read(clock.MsLeft());
        if (out.what == ToolProcess::Output::Data)
            lost = !sink.Write(out.data, out.size, reason);
        else if (out.what == ToolProcess::Output::Failed)
            lost = true, reason = out.reason;
        more = out.what != ToolProcess::Output::End;
        // Once more when its output ends or cannot go on, whenever the last ask was.
        stopped = clock.Stopping(!more || lost);
    }
    while (!stopped && !lost && !process.Ended(clock.MsLeft()))
        stopped = clock.Stopping();
    // Stopped, or nothing more of its output can be kept: do not let it run on.
    if (stopped || lost)
        process.Kill();

    process.Finish(run);
    if (stopped)
        run.outcome = ToolRun::Stopped;
    else if (lost)
    {
        run.outcome = ToolRun::OutputLost;
        run.abnormal = reason;
    }
    return run;
}
