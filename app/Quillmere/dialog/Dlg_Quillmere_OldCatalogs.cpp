// The old row's catalogs: one path, which the field shows, or several, which
// it names by their count and file names, each path whole in its tooltip.

#include "Dlg_Quillmere.h"
#include "CatalogCounter.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

wxArrayString CDlg_Quillmere::OldPaths() const
{
    if (m_oldPaths.size() > 1)
        return m_oldPaths;
    wxArrayString one;
    one.push_back(m_pTextOldFileLoc->GetValue());
    return one;
}

// One path is shown as any path is; the field's own change then forgets a
// list. Several are shown without that change (ChangeValue).
void CDlg_Quillmere::SetOldPaths(const wxArrayString& paths)
{
    if (paths.size() < 2)
    {
        m_pTextOldFileLoc->SetValue(paths.empty() ? wxString() : paths[0]);
        return;
    }
    m_oldPaths = paths;
    wxString names;
    for (const wxString& path : paths)
        names << (names.empty() ? wxString() : _(", ")) << wxFileName(path).GetFullName();
    m_pTextOldFileLoc->ChangeValue(wxString::Format(
        // TRANSLATORS: the old row's field when several catalogs are chosen,
        // as in "3 catalogs: de.po, fr.po, ja.po".
        wxPLURAL("%s catalog: %s", "%s catalogs: %s", paths.size()), Number(paths.size()), names));
    m_pTextOldFileLoc->SetToolTip(wxJoin(paths, '\n', '\0'));
    m_pTextOldFileLoc->SetInsertionPoint(0);
}
