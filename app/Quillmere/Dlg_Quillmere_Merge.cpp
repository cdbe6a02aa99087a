// The Merge button: runs msgmerge on the three paths and reports the outcome.

#include "CatalogCounter.h"
#include "Dlg_Quillmere.h"
#include "MergeProgress.h"
#include "MergeTool.h"

#include <wx/msgdlg.h>
#include <wx/textctrl.h>

// True when the output holds the merged catalog; 'summary' then says what it
// holds. A failure has been shown; a cancelled merge needs no word.
bool CDlg_Quillmere::DoMerge(wxString& summary)
{
    const wxString oldPath = m_pTextOldFileLoc->GetValue();
    const wxString newPath = m_pTextNewFileLoc->GetValue();
    const wxString savePath = m_pTextSaveFileLoc->GetValue();

    ToolControl control;
    MergeProgress progress(this, control, newPath);
    wxString reason;
    CatalogCounts counts;
    switch (RunMsgmerge(oldPath, newPath, savePath, control, reason, counts))
    {
    case MergeOutcome::Merged:
        summary = counts.Summary();
        return true;
    case MergeOutcome::Cancelled:
        return false;
    case MergeOutcome::Failed:
        break;
    }
    wxMessageBox("Merge failed, please check your file path and content.\n\n" + reason, "Message",
                 wxOK | wxCENTRE);
    return false;
}

void CDlg_Quillmere::OnBtnOK(wxCommandEvent& WXUNUSED(event))
{
    wxString summary;
    if (DoMerge(summary))
        wxMessageBox("Finished\n\n" + summary, "Message", wxOK | wxCENTRE);
}
