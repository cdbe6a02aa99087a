#include "Platform.h"

#include <wx/msw/registry.h>
#include <wx/stdpaths.h>

// On Windows the framework's data directory is the executable's own.
wxString GetAppDir()
{
    return wxStandardPaths::Get().GetDataDir();
}

InstallRecord::InstallRecord() : m_location("HKEY_LOCAL_MACHINE\\Software\\Norvex") {}

bool InstallRecord::Exists() const
{
    return wxRegKey(m_location).Exists();
}

// The registry class shows its own error ("Can't read value of '%s'") and
// expands environment references in an expandable string.
bool InstallRecord::ReadInstallPath(wxString& dir) const
{
    wxRegKey key(m_location);
    return key.QueryValue("INSTALL_PATH", dir);
}
