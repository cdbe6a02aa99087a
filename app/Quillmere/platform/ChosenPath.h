#ifndef CHOSEN_PATH_H
#define CHOSEN_PATH_H

#include <wx/string.h>

class wxFileDialog;

// The file chosen in a file dialog that was answered with OK, named as the
// rest of the program names files; empty if its name cannot be read.
wxString ChosenPath(const wxFileDialog& dialog);

#endif
