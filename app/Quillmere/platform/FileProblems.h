#ifndef FILE_PROBLEMS_H
#define FILE_PROBLEMS_H

// What the system knows better than the program or a tool about why a file
// cannot be written or read.

#include <wx/string.h>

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

#endif
