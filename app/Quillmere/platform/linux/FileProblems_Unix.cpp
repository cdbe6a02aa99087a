#include "FileProblems.h"

// Any name a directory can hold is a file's.
bool FileNameAllowed(const wxString& WXUNUSED(path), FileError& WXUNUSED(error))
{
    return true;
}

// No program keeps a file to itself here.
bool HeldByAnother(const wxString& WXUNUSED(path))
{
    return false;
}
