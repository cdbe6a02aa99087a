#include "MergeTool.h"
#include "AtomicFile.h"
#include "CatalogCounter.h"
#include "Platform.h"

#include <wx/tokenzr.h>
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
    const ToolRun run = RunTool({"--no-fuzzy-matching", "--", oldPath, newPath}, output, control);
    control.onOutput = nullptr;
    if (control.Stopped())
        return MergeOutcome::Cancelled;
    switch (run.outcome)
    {
    case ToolRun::NotStarted:
        reason = run.notFound
                     ? wxString("msgmerge could not be found. Please install GNU gettext and "
                                "make sure msgmerge is on the search path (PATH).")
                     : "msgmerge could not be started: " + SystemErrorText(run.code) + ".";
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
            reason = ToolErrorsForUser(run.errors);
            if (reason.empty())
                reason = wxString::Format("msgmerge ended with exit status %d.", run.code);
            return MergeOutcome::Failed;
        }
        break;
    }

    if (!output.Commit(why))
    {
        reason = OutputError(outPath, why);
        return MergeOutcome::Failed;
    }
    counts = counter.Finish();
    return MergeOutcome::Merged;
}

wxString ToolErrorsForUser(const std::string& stderrText)
{
    const size_t maxLines = 12;

    wxString shown;
    size_t lines = 0, dropped = 0;
    wxStringTokenizer tokens(wxString::FromUTF8Unchecked(stderrText), "\r\n", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens())
    {
        // Progress is a run of dots, ended by " done." when the merge gets there.
        wxString line = tokens.GetNextToken();
        const size_t text = line.find_first_not_of('.');
        line = text == wxString::npos ? wxString() : line.substr(text).Trim(false).Trim();
        if (line.empty() || line == "done.")
            continue;
        if (lines++ < maxLines)
            shown << line << '\n';
        else
            ++dropped;
    }
    if (dropped)
        shown << wxString::Format("(%zu more lines)\n", dropped);
    return shown.Trim();
}
