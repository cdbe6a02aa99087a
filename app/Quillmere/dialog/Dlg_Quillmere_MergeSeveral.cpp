// Merge with several old catalogs: each merged with the new catalog into the
// output folder under its own file name, side by side, and one box for all.

#include "Dlg_Quillmere.h"
#include "BatchProgress.h"
#include "CatalogCounter.h"
#include "DesktopOpen.h"
#include "ErrorText.h"
#include "ReportBox.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <thread>

namespace
{
// A merged catalog's line: "de.po: 1,769 of 1,847 messages translated, 12 new
// messages, 3 messages gone. All 1,769 translations of the old catalog are
// in the output."
wxString MergedLine(const wxString& name, const MergeResult& result)
{
    const CatalogCounts& counts = result.counts;
    wxString line = name + ": " +
                    wxString::Format(
                        // TRANSLATORS: a catalog's line in the box after
                        // several were merged, as in "de.po: 1,769 of 1,847
                        // messages translated, 12 new messages".
                        wxPLURAL("%s of %s message translated", "%s of %s messages translated",
                                 counts.messages),
                        Number(counts.translated), Number(counts.messages));
    const wxString changes = result.report.Changes();
    if (!changes.empty())
        line << _(", ") << changes;
    return line + ". " + result.report.Proof();
}
} // namespace

bool CDlg_Quillmere::DoMergeSeveral()
{
    const wxArrayString olds = OldPaths();
    const wxString folder = m_pTextSaveFileLoc->GetValue();
    std::vector<MergeBatch::Catalog> catalogs;
    std::vector<wxString> names;
    wxString problem;
    if (!wxDirExists(folder))
        problem = _("With several old catalogs the output is a folder, into which each merged "
                    "catalog goes under its old catalog's file name. Choose one in the output "
                    "row.");
    for (const wxString& old : olds)
    {
        names.push_back(wxFileName(old).GetFullName());
        catalogs.push_back(
            {old, m_pTextNewFileLoc->GetValue(), wxFileName(folder, names.back()).GetFullPath()});
        if (problem.empty() && std::count(names.begin(), names.end(), names.back()) > 1)
            // TRANSLATORS: %s is a file name.
            problem = wxString::Format(_("Two old catalogs are named \"%s\": their merged "
                                         "catalogs would go into the same file of the output "
                                         "folder."),
                                       names.back());
    }
    if (!problem.empty())
    {
        wxMessageBox(problem, _("Message"), wxOK | wxCENTRE | wxICON_ERROR, this);
        return false;
    }
    MergeBatch batch(catalogs, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<MergeResult> results;
    {
        wxWindowDisabler noInput;
        wxBusyCursor busy;
        BatchProgress progress(this);
        m_pBatch = &batch;
        results = progress.Run(batch, [&](size_t index, const wxString& question)
                               { return AskToMergeAnyway(names[index] + "\n\n" + question); });
        m_pBatch = nullptr;
    }
    if (batch.StoppedByOutside())
        EndOnSignal();
    ShowSeveralFinished(folder, names, results);
    return std::all_of(results.begin(), results.end(),
                       [](const MergeResult& result)
                       { return result.outcome == MergeResult::Merged; });
}

// "Finished" and a line for each catalog, or how many were merged and why the
// others were not: with the error icon where one failed, a warning's where
// the user stopped them. Each one's report in the details. Open opens the
// output folder.
void CDlg_Quillmere::ShowSeveralFinished(const wxString& folder, const std::vector<wxString>& names,
                                         const std::vector<MergeResult>& results)
{
    size_t merged = 0;
    bool failed = false;
    wxString lines, details;
    for (size_t i = 0; i < results.size(); ++i)
    {
        const MergeResult& result = results[i];
        merged += result.outcome == MergeResult::Merged;
        failed |= result.outcome == MergeResult::Failed;
        if (result.outcome == MergeResult::Merged)
            lines << MergedLine(names[i], result);
        else if (result.outcome == MergeResult::Failed)
            lines << wxString::Format(_("%s: not merged, left as it was: %s"), names[i],
                                      result.reason.BeforeFirst('\n'));
        else
            lines << wxString::Format(_("%s: stopped, left as it was."), names[i]);
        lines << "\n";
        wxString more =
            result.outcome == MergeResult::Merged
                ? result.counts.Summary() + "\n" + result.report.Lines() + "\n" + result.Details()
                : result.reason + "\n" + result.Details();
        details << names[i] << "\n" << more.Trim() << "\n\n";
    }
    const bool all = merged == results.size();
    const wxString heading =
        all ? _("Finished")
            : wxString::Format(
                  // TRANSLATORS: the box after several catalogs were merged,
                  // not all of them, as in "2 of 3 catalogs merged".
                  wxPLURAL("%s of %s catalog merged", "%s of %s catalogs merged", results.size()),
                  Number(merged), Number(results.size()));
    ReportBox box(this, heading + "\n\n" + lines.Trim(), details.Trim(),
                  wxOK | wxHELP | wxCENTRE |
                      (all      ? wxICON_INFORMATION
                       : failed ? wxICON_ERROR
                                : wxICON_WARNING));
    box.SetHelpLabel(_("&Open"));
    if (box.ShowModal() != wxID_HELP)
        return;
    OpenFailure failure;
    if (!OpenInDesktopApp(folder, failure))
        wxMessageBox(failure.message.empty() ? SystemErrorText(failure.code) : failure.message,
                     _("Message"), wxOK | wxCENTRE | wxICON_ERROR, this);
}
