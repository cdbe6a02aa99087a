#include "Folders.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <unistd.h>

// On Linux GetDataDir() names a share directory; the settings live beside the
// executable itself, which the framework finds through /proc/self/exe, so a
// program started through a symbolic link gets the real executable's directory.
wxString GetAppDir()
{
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

// XDG base-directory rules: $XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config.
wxString GetUserSettingsDir()
{
    wxString base;
    if (!wxGetEnv("XDG_CONFIG_HOME", &base) || !base.StartsWith("/"))
        base = wxGetHomeDir() + "/.config";
    return base + "/Quillmere";
}

bool CanWriteIn(const wxString& dir)
{
    return access(dir.fn_str(), W_OK) == 0;
}

bool IsInstalled()
{
    return wxFileExists(GetAppDir() + "/../share/applications/net.quillmere.Quillmere.desktop");
}
