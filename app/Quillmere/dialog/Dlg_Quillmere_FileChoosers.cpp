// The three "..." buttons: each picks its row's file in the platform's file
// dialog, the only way (besides dropping a file) the read-only path fields
// change.

#include "Dlg_Quillmere.h"
#include "ChosenPath.h"
#include "ErrorText.h"
#include "FileProblems.h"
#include "Folders.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

void CDlg_Quillmere::OnBtnOldFileLoc(wxCommandEvent& WXUNUSED(event))
{
    ChooseCatalog(PathRows()[0]);
}

void CDlg_Quillmere::OnBtnNewFileLoc(wxCommandEvent& WXUNUSED(event))
{
    ChooseCatalog(PathRows()[1]);
}

void CDlg_Quillmere::OnBtnSaveFileLoc(wxCommandEvent& WXUNUSED(event))
{
    ChooseCatalog(PathRows()[2]);
}

// Opens at the field's current path, its directory with its name proposed;
// a chooser without a title of its own opens where the platform chooses.
// The old row's lets several catalogs be chosen; with several, the output
// row's chooses a folder.
void CDlg_Quillmere::ChooseCatalog(const PathRow& row)
{
    wxTextCtrl* field = this->*row.field;
    if (field == m_pTextSaveFileLoc && m_oldPaths.size() > 1)
    {
        wxDirDialog folders(this, wxDirSelectorPromptStr, field->GetValue());
        if (folders.ShowModal() == wxID_OK)
            field->SetValue(folders.GetPath());
        return;
    }
    const bool old = field == m_pTextOldFileLoc;
    const wxString path = old ? OldPaths()[0] : field->GetValue();
    const bool atPath = !row.chooserTitle.empty();
    wxFileDialog dlg(this, atPath ? row.chooserTitle : wxString(wxFileSelectorPromptStr),
                     atPath ? path.BeforeLast(kPathSeparator) : wxString(),
                     atPath ? path.AfterLast(kPathSeparator) : wxString(),
                     wxFileSelectorDefaultWildcardStr,
                     wxFD_DEFAULT_STYLE | (old ? wxFD_MULTIPLE : 0));
    dlg.SetWildcard(row.wildcard);
    if (dlg.ShowModal() != wxID_OK)
        return;
    // A chooser that lets several be chosen has no one path to give.
    const wxArrayString chosen = old ? ChosenPaths(dlg) : wxArrayString(1, ChosenPath(dlg));
    if (chosen.size() > 1)
        TakeOldPaths(chosen);
    else if (!chosen.empty())
        TakeChosenPath(field, chosen[0]);
}

// Several old catalogs; each must be a name this system can read. The output
// becomes a folder: where it is none yet, the first catalog's own, which
// updates the catalogs in place.
void CDlg_Quillmere::TakeOldPaths(const wxArrayString& paths)
{
    if (paths.Index(wxString()) != wxNOT_FOUND)
    {
        UnreadableName();
        return;
    }
    SetOldPaths(paths);
    if (!wxDirExists(m_pTextSaveFileLoc->GetValue()))
        m_pTextSaveFileLoc->SetValue(wxFileName(paths[0]).GetPath());
}

void CDlg_Quillmere::UnreadableName()
{
    wxMessageBox(_("The name of the chosen file cannot be read in this system's character "
                   "set, so Quillmere cannot use it. Rename the file, or choose another."),
                 _("Message"), wxOK | wxCENTRE | wxICON_ERROR, this);
}

// A name this system cannot read (in a charset other than its file names')
// could only name another file, and an output the system would not keep as
// a file (a Windows device's name) would lose the catalog: the field keeps
// its path.
void CDlg_Quillmere::TakeChosenPath(wxTextCtrl* field, const wxString& path)
{
    FileError error;
    const wxString problem = field == m_pTextSaveFileLoc && !FileNameAllowed(path, error)
                                 ? FileErrorText(error)
                                 : wxString();
    if (path.empty())
        UnreadableName();
    else if (!problem.empty())
    {
        // TRANSLATORS: the chosen path, then why it cannot be the output.
        const wxString text = _("Quillmere cannot write the output to \"%s\": %s.");
        wxMessageBox(wxString::Format(text, path, problem), _("Message"),
                     wxOK | wxCENTRE | wxICON_ERROR, this);
    }
    else if (field == m_pTextOldFileLoc)
        TakeOldPath(path);
    else
        field->SetValue(path);
}

// One old catalog again, after several: an output folder becomes the file
// of that catalog's name in it, where the merge of several wrote it.
void CDlg_Quillmere::TakeOldPath(const wxString& path)
{
    m_pTextOldFileLoc->SetValue(path);
    const wxString output = m_pTextSaveFileLoc->GetValue();
    if (!output.empty() && wxDirExists(output))
        m_pTextSaveFileLoc->SetValue(
            wxFileName(output, wxFileName(path).GetFullName()).GetFullPath());
}
