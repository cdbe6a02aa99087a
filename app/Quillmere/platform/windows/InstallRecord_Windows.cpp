#include "InstallRecord.h"

#include <wx/log.h>
#include <wx/msw/registry.h>

namespace
{
// The product's installer is a 32-bit program: on 64-bit Windows its key is
// in the 32-bit view of the registry (Software\WOW6432Node). Every build of
// this program reads that view, so a 64-bit build reads what a 32-bit one
// does; on 32-bit Windows it is the only view.
const wxRegKey::WOW64ViewMode kView = wxRegKey::WOW64ViewMode_32;
} // namespace

InstallRecord::InstallRecord() : m_location("HKEY_LOCAL_MACHINE\\Software\\Norvex") {}

bool InstallRecord::Exists() const
{
    return wxRegKey(m_location, kView).Exists();
}

// The registry class expands environment references in an expandable
// string.
bool InstallRecord::ReadInstallPath(wxString& dir) const
{
    wxLogNull quiet; // the caller says what went wrong
    wxRegKey key(m_location, kView);
    return key.QueryValue("INSTALL_PATH", dir);
}

wxString InstallRecord::ValueName() const
{
    return "HKLM\\Software\\Norvex\\INSTALL_PATH";
}
