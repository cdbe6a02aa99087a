#ifndef INSTALL_RECORD_H
#define INSTALL_RECORD_H

#include <wx/string.h>

// The product's installation record: the registry key
// HKEY_LOCAL_MACHINE\Software\Norvex on Windows; elsewhere the first
// Norvex.conf in the XDG configuration directories. Read only.
class InstallRecord
{
public:
    InstallRecord();
    bool Exists() const;
    // Reads INSTALL_PATH into 'dir'; on failure leaves 'dir' as it was.
    bool ReadInstallPath(wxString& dir) const;
    // Where INSTALL_PATH is, as the framework names a value there.
    wxString ValueName() const;

private:
    wxString m_location;
};

#endif
