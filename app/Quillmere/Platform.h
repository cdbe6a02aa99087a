#ifndef PLATFORM_H
#define PLATFORM_H

#include <wx/log.h>
#include <wx/string.h>

// The separator the program writes between directories and names, and splits
// paths on. Nothing else about paths is normalised.
#ifdef __WINDOWS__
constexpr wxChar kPathSeparator = '\\';
#else
constexpr wxChar kPathSeparator = '/';
#endif

// The system's text for an error code (errno, or GetLastError() on Windows),
// to follow a colon inside a sentence: without the final full stop that
// Windows puts there.
inline wxString SystemErrorText(unsigned long code)
{
    wxString text = wxSysErrorMsgStr(code);
    text.Trim();
    if (text.EndsWith("."))
        text.RemoveLast();
    return text;
}

// The directory of the running executable, without a trailing separator.
wxString GetAppDir();

// The user's own folder for this program's settings, which may not exist yet:
// $XDG_CONFIG_HOME/Quillmere (~/.config/Quillmere by default) on Linux,
// %APPDATA%\Quillmere on Windows.
wxString GetUserSettingsDir();

// Empty when the display can take the program's window; otherwise why not,
// for the user.
wxString DisplayProblem();

class wxFileDialog;

// The file chosen in a file dialog that was answered with OK, named as the
// rest of the program names files; empty if its name cannot be read.
wxString ChosenPath(const wxFileDialog& dialog);

// Whether this program may create files in the directory.
bool CanWriteIn(const wxString& dir);

// Empty when the system lets a file have this path; otherwise why not, for
// the user, to follow a colon inside a sentence. (Windows keeps the names of
// its devices, such as NUL, from files: what is written there is lost.)
wxString FileNameProblem(const wxString& path);

// Empty unless the system knows better than a tool why the file cannot be
// read: on Windows, another program holding it open without sharing it,
// which a tool reports as "Permission denied". Then that, for the user.
wxString ReadProblem(const wxString& path);

#ifdef __WINDOWS__
// Windows lets a program shut others out of a file it holds open, and
// reports that as "Access denied", which would send the user checking
// permissions: this says what it is.
wxString InUseText();
#endif

// Whether this is the program as the package or the installer put it in
// place (with its desktop entry under ../share on Linux, beside its
// uninstaller on Windows), rather than a portable copy or a build tree.
bool IsInstalled();

// The product's installation record: the registry key
// HKEY_LOCAL_MACHINE\Software\Norvex on Windows; elsewhere the first
// Norvex.conf in the XDG configuration directories. Read only.
class InstallRecord
{
public:
    InstallRecord();
    bool Exists() const;
    // Reads INSTALL_PATH into 'dir'; on failure shows the error to the user
    // and leaves 'dir' as it was.
    bool ReadInstallPath(wxString& dir) const;

private:
    wxString m_location;
};

#endif
