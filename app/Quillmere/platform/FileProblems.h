#ifndef FILE_PROBLEMS_H
#define FILE_PROBLEMS_H

// What the system knows better than the program or a tool about why a file
// cannot be written or read.

#include "FileError.h"

#include <wx/string.h>

// False when the system does not let a file have this path, with why in
// 'error'. (Windows keeps the names of its devices, such as NUL, from files:
// what is written there is lost.)
bool FileNameAllowed(const wxString& path, FileError& error);

// Whether another program keeps the file open to itself (on Windows), which
// a tool reports as "Permission denied".
bool HeldByAnother(const wxString& path);

#endif
