#include "MergeTool.h"
#include "AtomicFile.h"
#include "CatalogCounter.h"
#include "Platform.h"

#include <wx/utils.h>

namespace
{
wxString OutputError(const wxString& outPath, const wxString& why)
{
    return wxString::Format("The output file \"%s\" could not be written: %s.", outPath, why);
}
} // namespace

MergeOutcome RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                         ToolControl& control, wxString& reason, CatalogCounts& counts)
{
    if (outPath.empty())
    {
        reason = "No output file is chosen.";
        return MergeOutcome::Failed;
    }

    // Closed to input until the output is in place, painted all along.
    wxWindowDisabler noInput;
    wxBusyCursor busy;

    wxString why;
    AtomicFile output;
    if (!output.Create(outPath, why))
    {
        reason = OutputError(outPath, why);
        return MergeOutcome::Failed;
    }

    // The merged catalog is counted on its way into the file.
    CatalogCounter counter;
    control.onOutput = [&counter](const char* data, size_t size) { counter.Feed(data, size); };
    // "--" keeps a catalog whose name starts with "-" from being read as an option.
    ToolRun run = RunTool({"--no-fuzzy-matching", "--", oldPath, newPath}, output, control);
    control.onOutput = nullptr;
    if (control.Stopped())
        return MergeOutcome::Cancelled;
    switch (run.outcome)
    {
    case ToolRun::NotStarted:
        if (run.notFound)
            reason = "msgmerge could not be found. Please install GNU gettext and make sure "
                     "msgmerge is on the search path (PATH).";
        else
            reason = "msgmerge could not be started: " +
                     (run.abnormal.empty() ? SystemErrorText(run.code) : run.abnormal) + ".";
        return MergeOutcome::Failed;
    case ToolRun::Abnormal:
        reason = "msgmerge was " + run.abnormal + ".";
        return MergeOutcome::Failed;
    case ToolRun::OutputLost:
        reason = OutputError(outPath, run.abnormal);
        return MergeOutcome::Failed;
    case ToolRun::Exited:
        if (run.code != 0)
        {
            reason = run.errors.ForUser();
            if (reason.empty())
                reason = wxString::Format("msgmerge ended with exit status %d.", run.code);
            return MergeOutcome::Failed;
        }
        break;
    }

    // Writing into a FIFO or device waits for its reader; the merge can still
    // be stopped then, and the progress window stays.
    control.Attach([] {}, [] { return ~0ULL; });
    const bool committed = output.Commit(why, [&control] { return control.Stopped(); });
    control.Detach();
    if (control.Stopped() && !committed)
        return MergeOutcome::Cancelled;
    if (!committed)
    {
        reason = OutputError(outPath, why);
        return MergeOutcome::Failed;
    }
    counts = counter.Finish();
    return MergeOutcome::Merged;
}

namespace
{
const size_t kFirstLines = 12;
const size_t kMaxLineBytes = 1000;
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
        shown << wxString::FromUTF8Unchecked(line) << '\n';
    if (m_more)
        shown << wxString::Format("(%zu more lines)\n", m_more);
    if (!m_last.empty())
        shown << wxString::FromUTF8Unchecked(m_last);
    return shown.Trim();
}

wxString ToolErrorsForUser(const std::string& stderrText)
{
    ToolErrors errors;
    errors.Feed(stderrText.data(), stderrText.size());
    return errors.ForUser();
}
