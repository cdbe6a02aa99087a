#include "FileProblems.h"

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
