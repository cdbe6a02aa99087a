#ifndef DESKTOP_OPEN_H
#define DESKTOP_OPEN_H

#include <wx/string.h>

// Why a file could not be opened in the desktop's application for it.
struct OpenFailure
{
    bool noApplication = false; // none is set up for such files
    unsigned long code = 0;     // else the system's error code,
    wxString message;           // or the desktop's own words where it gave them
};

// Opens 'path' in the application the user's desktop opens such files with:
// on Linux the desktop's default for the file's type (as xdg-open chooses
// it, from the applications' desktop entries and mimeapps.list), on Windows
// the file association. False, with 'why': none is set up, or it could not
// be started.
bool OpenInDesktopApp(const wxString& path, OpenFailure& why);

#endif
