// The three "..." buttons: each picks its row's file in the platform's file
// dialog, the only way the read-only path fields change.

#include "Dlg_Quillmere.h"
#include "Platform.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

namespace
{
// GTK takes the space before "*.po" as part of the pattern, and then neither
// filters nor names the filter; the pattern therefore starts right after '|'.
// Every chooser also offers all files.
wxString CatalogWildcard()
{
    // TRANSLATORS: a file chooser's filter.
    return _("Po files(*.po)") + " |*.po|" + wxGetTranslation(wxALL_FILES);
}

// The new catalog is most often a template (.pot).
wxString NewCatalogWildcard()
{
    // TRANSLATORS: a file chooser's filter.
    return _("Po and template files (*.po;*.pot)") + "|*.po;*.pot|" + CatalogWildcard();
}
} // namespace

void CDlg_Quillmere::OnBtnOldFileLoc(wxCommandEvent& WXUNUSED(event))
{
    ChooseCatalog(m_pTextOldFileLoc, _("Select the old po file"), CatalogWildcard());
}

void CDlg_Quillmere::OnBtnNewFileLoc(wxCommandEvent& WXUNUSED(event))
{
    ChooseCatalog(m_pTextNewFileLoc, _("Select the new po file"), NewCatalogWildcard());
}

// The output chooser does not look at the field: the output is usually a
// file still to be named.
void CDlg_Quillmere::OnBtnSaveFileLoc(wxCommandEvent& WXUNUSED(event))
{
    wxFileDialog dlg(this);
    dlg.SetWildcard(CatalogWildcard());
    if (dlg.ShowModal() == wxID_OK)
        TakeChosenPath(m_pTextSaveFileLoc, dlg);
}

// Opens at the field's current path: its directory, with its name proposed.
void CDlg_Quillmere::ChooseCatalog(wxTextCtrl* field, const wxString& message,
                                   const wxString& wildcard)
{
    const wxString path = field->GetValue();
    wxFileDialog dlg(this, message, path.BeforeLast(kPathSeparator), path.AfterLast(kPathSeparator),
                     wxFileSelectorDefaultWildcardStr, wxFD_OPEN, wxDefaultPosition, wxDefaultSize,
                     "filedlg");
    dlg.SetWildcard(wildcard);
    if (dlg.ShowModal() == wxID_OK)
        TakeChosenPath(field, dlg);
}

// A name this system cannot read (in a charset other than its file names')
// could only name another file: the field keeps its path.
void CDlg_Quillmere::TakeChosenPath(wxTextCtrl* field, const wxFileDialog& dlg)
{
    const wxString path = ChosenPath(dlg);
    if (!path.empty())
        field->SetValue(path);
    else
        wxMessageBox(_("The name of the chosen file cannot be read in this system's character "
                       "set, so Quillmere cannot use it. Rename the file, or choose another."),
                     _("Message"), wxOK | wxCENTRE | wxICON_ERROR, this);
}
