#ifndef DISPLAY_H
#define DISPLAY_H

#include <wx/string.h>

// Empty when the display can take the program's window; otherwise why not,
// for the user.
wxString DisplayProblem();

#endif
