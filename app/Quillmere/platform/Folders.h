#ifndef FOLDERS_H
#define FOLDERS_H

// Where the program and its settings are, and what it may write there.

#include <wx/string.h>

// The separator the program writes between directories and names, and splits
// paths on. Nothing else about paths is normalised.
#ifdef __WINDOWS__
constexpr wxChar kPathSeparator = '\\';
#else
constexpr wxChar kPathSeparator = '/';
#endif

// The directory of the running executable, without a trailing separator.
wxString GetAppDir();

// The user's own folder for this program's settings, which may not exist yet:
// $XDG_CONFIG_HOME/Quillmere (~/.config/Quillmere by default) on Linux,
// %APPDATA%\Quillmere on Windows.
wxString GetUserSettingsDir();

// Whether this program may create files in the directory.
bool CanWriteIn(const wxString& dir);

// Whether this is the program as the package or the installer put it in
// place (with its desktop entry under ../share on Linux, beside its
// uninstaller on Windows), rather than a portable copy or a build tree.
bool IsInstalled();

#endif
