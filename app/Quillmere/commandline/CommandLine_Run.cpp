// The command line's merges: run side by side, told line by line as they
// end, with their progress on a terminal, stopped by Ctrl+C.

#include "CommandLine.h"
#include "CatalogCounter.h"
#include "Console.h"
#include "ConsoleStop.h"

#include <wx/intl.h>

#include <algorithm>
#include <thread>

namespace
{
// A catalog whose merge Ctrl+C stopped.
wxString Stopped(const wxString& name)
{
    // TRANSLATORS: a catalog's line after an update stopped by Ctrl+C.
    return wxString::Format(_("%s: stopped, left as it was."), name);
}

// On one line, for a terminal and a log alike.
wxString OneLine(wxString text)
{
    text.Replace("\n\n", " ");
    text.Replace("\n", " ");
    return text;
}

// The progress on the terminal's last line, redrawn in place; nothing of it
// in a log.
class ProgressLine
{
public:
    ProgressLine() : m_shown(IsTerminal(ConsoleStream::Error)) {}
    void Show(const MergeBatch::Progress& now)
    {
        if (!m_shown)
            return;
        const int width = 20, filled = int(now.Fraction() * width + 0.5);
        const wxString line =
            "[" + wxString('#', filled) + wxString('-', width - filled) + "] " +
            // TRANSLATORS: the progress of an update, as in "3 of 40 catalogs done".
            wxString::Format(wxPLURAL("%s of %s catalog done", "%s of %s catalogs done", now.total),
                             Number(now.ended), Number(now.total));
        Write(ConsoleStream::Error, "\r" + line + wxString(' ', Pad(line.length())));
    }
    void Clear()
    {
        if (m_shown && m_length)
            Write(ConsoleStream::Error, "\r" + wxString(' ', Pad(0)) + "\r");
    }

private:
    // Spaces enough to cover the longer line drawn before.
    size_t Pad(size_t length)
    {
        const size_t pad = m_length > length ? m_length - length : 0;
        m_length = length;
        return pad;
    }
    bool m_shown;
    size_t m_length = 0;
};

// The question before most translations become obsolete has no one to
// answer it here: the catalog is refused, left as it was, and the user told
// why.
MergeResult Unanswered(const wxString& question)
{
    MergeResult refused;
    refused.refused = true;
    refused.reason = question + " " +
                     _("Not merged: no one can answer that on the command line; merge this "
                       "catalog in Quillmere's window to decide.");
    return refused;
}

struct Tally
{
    size_t merged = 0, failed = 0, stopped = 0;
    wxString Summary() const
    {
        wxString summary = wxString::Format(
            // TRANSLATORS: the parts of the line after an update, as in "12
            // catalogs merged, 1 failed, 2 stopped, left as they were."
            wxPLURAL("%s catalog merged", "%s catalogs merged", merged), Number(merged));
        if (failed)
            summary << _(", ")
                    << wxString::Format(wxPLURAL("%s failed", "%s failed", failed), Number(failed));
        if (stopped)
            summary << _(", ")
                    << wxString::Format(wxPLURAL("%s stopped, left as it was",
                                                 "%s stopped, left as they were", stopped),
                                        Number(stopped));
        // TRANSLATORS: the summary's end, with a language's own full stop.
        return wxString::Format(_("%s."), summary) + "\n";
    }
};

// The batch with a stop on Ctrl+C, and the progress drawn while it runs.
void RunBatch(MergeBatch& batch, const MergeBatch::Ended& ended)
{
    ProgressLine progress;
    std::vector<wxString> unanswered(batch.Now().total);
    const ConsoleStop stop([&batch] { batch.Stop(StopRequest::User); });
    batch.Run(
        [&](size_t index, MergeResult result)
        {
            if (result.outcome == MergeResult::Cancelled && !unanswered[index].empty())
                result = Unanswered(unanswered[index]);
            progress.Clear();
            ended(index, result);
            progress.Show(batch.Now());
        },
        [&unanswered](size_t index, const wxString& question)
        {
            unanswered[index] = question;
            return false;
        },
        [&] { progress.Show(batch.Now()); });
    progress.Clear();
}
} // namespace

ExitStatus UpdateCatalogs(const std::vector<MergeBatch::Catalog>& catalogs)
{
    MergeBatch batch(catalogs, std::max(1u, std::thread::hardware_concurrency()));
    Tally tally;
    RunBatch(batch,
             [&](size_t index, const MergeResult& result)
             {
                 const wxString& name = catalogs[index].oldPath;
                 wxString line;
                 switch (result.outcome)
                 {
                 case MergeResult::Merged:
                     ++tally.merged;
                     line = wxString::Format(
                         // TRANSLATORS: a catalog's line after an update: its
                         // path, then what the box after a merge says.
                         _("%s: Finished. %s"), name, OneLine(result.Report()));
                     break;
                 case MergeResult::Failed:
                     ++tally.failed;
                     // TRANSLATORS: a catalog's line after an update: its
                     // path, then why it was not merged.
                     line = wxString::Format(_("%s: not merged, left as it was: %s"), name,
                                             OneLine(result.reason));
                     break;
                 case MergeResult::Cancelled:
                     ++tally.stopped;
                     line = Stopped(name);
                     break;
                 }
                 Write(ConsoleStream::Out, line.Trim() + "\n");
             });
    Write(ConsoleStream::Out, tally.Summary());
    return tally.merged == catalogs.size() ? AllMerged : NotAll;
}

ExitStatus MergeOne(const MergeBatch::Catalog& catalog)
{
    MergeBatch batch({catalog}, 1);
    ExitStatus status = NotAll;
    RunBatch(batch,
             [&](size_t, const MergeResult& result)
             {
                 switch (result.outcome)
                 {
                 case MergeResult::Merged:
                     Write(ConsoleStream::Out, _("Finished") + "\n\n" + result.Report() + "\n");
                     status = AllMerged;
                     break;
                 case MergeResult::Failed:
                     Write(ConsoleStream::Error, result.FailureText() + "\n");
                     break;
                 case MergeResult::Cancelled:
                     Write(ConsoleStream::Error, Stopped(catalog.outPath) + "\n");
                     break;
                 }
             });
    return status;
}
