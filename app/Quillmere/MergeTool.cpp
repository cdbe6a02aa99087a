#include "MergeTool.h"
#include "AtomicFile.h"
#include "Platform.h"
#include "ToolRunner.h"

#include <wx/utils.h>

namespace
{
MergeResult Failure(const wxString& reason)
{
    return {MergeResult::Failed, reason, {}};
}

wxString OutputError(const wxString& outPath, const wxString& why)
{
    return wxString::Format("The output file \"%s\" could not be written: %s.", outPath, why);
}

// Why a run of msgmerge that did not succeed failed, in the user's terms.
wxString WhyToolFailed(ToolRun& run, const wxString& outPath)
{
    switch (run.outcome)
    {
    case ToolRun::NotStarted:
        if (run.notFound)
            return "msgmerge could not be found. Please install GNU gettext and make sure "
                   "msgmerge is on the search path (PATH).";
        return "msgmerge could not be started: " +
               (run.abnormal.empty() ? SystemErrorText(run.code) : run.abnormal) + ".";
    case ToolRun::Abnormal:
        return "msgmerge was " + run.abnormal + ".";
    case ToolRun::OutputLost:
        return OutputError(outPath, run.abnormal);
    default:
        break;
    }
    const wxString errors = run.errors.ForUser();
    return errors.empty() ? wxString::Format("msgmerge ended with exit status %d.", run.code)
                          : errors;
}

// The merged catalog on its way into the pending output file, counted as it
// passes.
class CountingSink : public ToolSink
{
public:
    explicit CountingSink(AtomicFile& file) : m_file(file) {}

    bool Write(const char* data, size_t size, wxString& reason) override
    {
        if (!m_file.Write(data, size, reason))
            return false;
        m_counter.Feed(data, size);
        return true;
    }
    CatalogCounts Counts() { return m_counter.Finish(); }

private:
    AtomicFile& m_file;
    CatalogCounter m_counter;
};
} // namespace

MergeResult RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                        ToolProgress& progress)
{
    if (outPath.empty())
        return Failure("No output file is chosen.");

    // Closed to input until the output is in place, painted all along.
    wxWindowDisabler noInput;
    wxBusyCursor busy;

    wxString why;
    AtomicFile output;
    if (!output.Create(outPath, why))
        return Failure(OutputError(outPath, why));

    CountingSink sink(output);
    // "--" keeps a catalog whose name starts with "-" from being read as an option.
    ToolRun run =
        RunTool("msgmerge", {"--no-fuzzy-matching", "--", oldPath, newPath}, sink, progress);
    if (run.outcome == ToolRun::Stopped)
        return {MergeResult::Cancelled, {}, {}};
    if (run.outcome != ToolRun::Exited || run.code != 0)
        return Failure(WhyToolFailed(run, outPath));

    // Writing into a FIFO or a device waits for its reader; the merge can
    // still be stopped then.
    progress.running = true;
    const bool written = output.Commit(why, [&progress] { return progress.stopRequested; });
    progress.running = false;
    if (!written)
        return progress.stopRequested ? MergeResult{MergeResult::Cancelled, {}, {}}
                                      : Failure(OutputError(outPath, why));
    return {MergeResult::Merged, {}, sink.Counts()};
}
