// The Merge button: runs msgmerge on the three paths and reports the outcome.

#include "Dlg_Quillmere.h"
#include "MergeTool.h"

#include <wx/msgdlg.h>
#include <wx/textctrl.h>

bool CDlg_Quillmere::DoMerge()
{
    const wxString oldPath = m_pTextOldFileLoc->GetValue();
    const wxString newPath = m_pTextNewFileLoc->GetValue();
    const wxString savePath = m_pTextSaveFileLoc->GetValue();

    wxString reason;
    if (RunMsgmerge(oldPath, newPath, savePath, reason))
        return true;

    wxMessageBox("Merge failed, please check your file path and content.\n\n" + reason, "Message",
                 wxOK | wxCENTRE);
    return false;
}

void CDlg_Quillmere::OnBtnOK(wxCommandEvent& WXUNUSED(event))
{
    if (DoMerge())
        wxMessageBox("Finished", "Message", wxOK | wxCENTRE);
}
