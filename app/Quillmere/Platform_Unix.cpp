#include "Platform.h"

#include <wx/filedlg.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <gtk/gtk.h>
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

// A Wayland compositor may have no input devices at all (a headless one);
// the toolkit then crashes as a modal dialog takes the input.
wxString DisplayProblem()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display && !gdk_display_get_default_seat(display))
        return _("the display has no keyboard or pointer");
    return wxString();
}

// The framework reads the chosen name as UTF-8 and gets nothing for one that
// is not (a file from an old archive, named in ISO-8859-1 say); read as the
// framework reads every other file name, it is that very file.
wxString ChosenPath(const wxFileDialog& dialog)
{
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.GetHandle()));
    const wxString path = name ? wxString(name, *wxConvFileName) : wxString();
    g_free(name);
    return path;
}

bool CanWriteIn(const wxString& dir)
{
    return access(dir.fn_str(), W_OK) == 0;
}

// Any name a directory can hold is a file's.
wxString FileNameProblem(const wxString& WXUNUSED(path))
{
    return wxString();
}

// A file that cannot be read is reported by the tool in the system's words.
wxString ReadProblem(const wxString& WXUNUSED(path))
{
    return wxString();
}

bool IsInstalled()
{
    return wxFileExists(GetAppDir() + "/../share/applications/net.quillmere.Quillmere.desktop");
}

// XDG base-directory rules: the directories in XDG_CONFIG_DIRS, most important
// first, /etc/xdg when it is unset or empty.
InstallRecord::InstallRecord()
{
    wxString dirs;
    if (!wxGetEnv("XDG_CONFIG_DIRS", &dirs) || dirs.empty())
        dirs = "/etc/xdg";
    wxStringTokenizer tokens(dirs, ":", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens())
    {
        const wxString candidate = tokens.GetNextToken() + "/Norvex.conf";
        if (wxFileExists(candidate))
        {
            m_location = candidate;
            break;
        }
    }
}

bool InstallRecord::Exists() const
{
    return !m_location.empty();
}

bool InstallRecord::ReadInstallPath(wxString& dir) const
{
    {
        wxLogNull quiet; // the one error worth showing is the one below
        wxFileInputStream in(m_location);
        if (in.IsOk())
        {
            wxFileConfig record(in);
            if (record.Read("INSTALL_PATH", &dir))
                return true;
        }
    }
    // The framework's own words on Windows, so its translation too.
    wxLogError(wxGetTranslation("Can't read value of '%s'"), m_location + ": INSTALL_PATH");
    return false;
}
