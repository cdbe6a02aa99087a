// The Merge button: runs msgmerge on the three paths and reports the outcome.

#include "Dlg_Quillmere.h"
#include "DesktopOpen.h"
#include "ErrorText.h"
#include "MergeProgress.h"
#include "MergeTool.h"
#include "ReportBox.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <utility>

// Shows the box the outcome calls for, over the dialog: "Finished" and what
// the output now holds, or, with the error icon (and so announced as an
// error), why the merge failed; a cancelled merge needs no word. True when the
// output holds the merged catalog.
bool CDlg_Quillmere::DoMerge()
{
    if (m_oldPaths.size() > 1)
        return DoMergeSeveral();
    const wxString savePath = m_pTextSaveFileLoc->GetValue();
    Merge merge(m_pTextOldFileLoc->GetValue(), m_pTextNewFileLoc->GetValue(), savePath);
    MergeResult result;
    {
        // Closed to input until the output is in place, painted all along;
        // the progress window, made later, stays open to it.
        wxWindowDisabler noInput;
        wxBusyCursor busy;
        MergeProgress progress(this, savePath);
        m_pMerge = &merge;
        result = progress.Run(merge, [this](const wxString& question)
                              { return AskToMergeAnyway(question); });
        m_pMerge = nullptr;
    }
    // Asked to stop from outside: the merge is complete or changed nothing,
    // and no one is there to read a box.
    if (merge.StopAsked().ByOutside())
        EndOnSignal();
    switch (result.outcome)
    {
    case MergeResult::Merged:
        ShowFinished(savePath, result);
        return true;
    case MergeResult::Failed:
        ShowFailure(result);
        return false;
    case MergeResult::Cancelled:
        break;
    }
    return false;
}

// Most translations would become obsolete, as when the new catalog is the
// wrong file: the user decides, Cancel being the default. The output is not
// touched yet: a stop signal meanwhile ends the program at once, as it does
// with any box open.
bool CDlg_Quillmere::AskToMergeAnyway(const wxString& question)
{
    wxMessageDialog box(this, question, _("Message"),
                        wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxCENTRE | wxICON_WARNING);
    // TRANSLATORS: the button that merges although most translations would
    // become obsolete; "&" marks the Alt key's letter.
    box.SetOKCancelLabels(_("Merge &anyway"), wxID_CANCEL);
    Merge* const merge = std::exchange(m_pMerge, nullptr);
    const bool anyway = box.ShowModal() == wxID_OK;
    m_pMerge = merge;
    return anyway;
}

// The toolkit's own error box, announced as an error; one that lists the
// translations that would have been lost needs room for the list. Where
// msgmerge's output was refused, the reason says what happened, first.
void CDlg_Quillmere::ShowFailure(const MergeResult& result)
{
    const wxString text = result.FailureText();
    const wxString details = result.Details();
    if (details.empty())
    {
        wxMessageBox(text, _("Message"), wxOK | wxCENTRE | wxICON_ERROR, this);
        return;
    }
    ReportBox box(this, text, details, wxOK | wxCENTRE | wxICON_ERROR);
    box.ShowModal();
}

// "Finished", what the output now holds and what changed since the old
// catalog, with the changed messages in the details. The translator's next
// step is in their catalog editor, one click away: Open hands the merged
// catalog to the desktop's application for it. OK stays the default, so that
// Return and Escape close the box as before.
void CDlg_Quillmere::ShowFinished(const wxString& outPath, const MergeResult& result)
{
    // TRANSLATORS: the box after a merge; the next lines say what the output
    // holds.
    ReportBox box(this, _("Finished") + "\n\n" + result.Report(), result.Details(),
                  wxOK | wxHELP | wxCENTRE | wxICON_INFORMATION);
    // TRANSLATORS: the Finished box's button that opens the merged catalog
    // in the desktop's application for it; "&" marks the Alt key's letter.
    box.SetHelpLabel(_("&Open"));
    if (box.ShowModal() != wxID_HELP)
        return;
    OpenFailure failure;
    if (OpenInDesktopApp(outPath, failure))
        return;
    const wxString why =
        failure.noApplication
            // TRANSLATORS: follows "The merged catalog "..." could not be opened: ".
            ? _("no application on this computer is set up to open catalogs (.po files)")
            : failure.message.empty() ? SystemErrorText(failure.code) : failure.message;
    // TRANSLATORS: the output's path, then why.
    const wxString text = _("The merged catalog \"%s\" could not be opened: %s.");
    wxMessageBox(wxString::Format(text, outPath, why), _("Message"), wxOK | wxCENTRE | wxICON_ERROR,
                 this);
}

// The merge disables the dialog and its box takes the focus; afterwards the
// keyboard goes on where the user was (on Merge after a click), so that
// Escape and Return work at once.
void CDlg_Quillmere::OnBtnOK(wxCommandEvent& WXUNUSED(event))
{
    wxWindow* focus = FindFocus();
    if (!focus || focus->GetParent() != this)
        focus = m_pBtnOK;
    DoMerge();
    focus->SetFocus();
}
