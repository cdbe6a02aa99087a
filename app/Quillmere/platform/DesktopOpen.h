#ifndef DESKTOP_OPEN_H
#define DESKTOP_OPEN_H

#include <wx/string.h>

// Opens 'path' in the application the user's desktop opens such files with:
// on Linux the desktop's default for the file's type (as xdg-open chooses
// it, from the applications' desktop entries and mimeapps.list), on Windows
// the file association. False, with the reason in the user's words: none is
// set up, or it could not be started.
bool OpenInDesktopApp(const wxString& path, wxString& why);

#endif
