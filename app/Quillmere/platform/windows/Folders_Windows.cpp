#include "Folders.h"

#include <wx/filefn.h>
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
