#include "Platform.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msw/registry.h>
#include <wx/stdpaths.h>

#include <windows.h>

// On Windows the framework's data directory is the executable's own.
wxString GetAppDir()
{
    return wxStandardPaths::Get().GetDataDir();
}

wxString GetUserSettingsDir()
{
    return wxStandardPaths::Get().GetUserConfigDir() + "\\Quillmere";
}

wxString DisplayProblem()
{
    return wxString();
}

wxString ChosenPath(const wxFileDialog& dialog)
{
    return dialog.GetPath();
}

// Only trying tells: the folder's access rules, not its attributes, decide.
bool CanWriteIn(const wxString& dir)
{
    const wxString probe = dir + wxString::Format("\\.quillmere-%08lx.tmp",
                                                  static_cast<unsigned long>(GetTickCount()));
    const HANDLE file = CreateFileW(probe.wc_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(file);
    return true;
}

bool IsInstalled()
{
    return wxFileExists(GetAppDir() + "\\Uninstall.exe");
}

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

// The registry class shows its own error ("Can't read value of '%s'") and
// expands environment references in an expandable string.
bool InstallRecord::ReadInstallPath(wxString& dir) const
{
    wxRegKey key(m_location, kView);
    return key.QueryValue("INSTALL_PATH", dir);
}
