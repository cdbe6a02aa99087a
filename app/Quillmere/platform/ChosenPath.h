#ifndef CHOSEN_PATH_H
#define CHOSEN_PATH_H

#include <wx/arrstr.h>
#include <wx/string.h>

class wxFileDialog;

// The file chosen in a file dialog that was answered with OK, named as the
// rest of the program names files; empty if its name cannot be read.
wxString ChosenPath(const wxFileDialog& dialog);

// The files chosen in a file dialog that lets several be chosen, so named;
// an empty one for each name that cannot be read.
wxArrayString ChosenPaths(const wxFileDialog& dialog);

#endif
