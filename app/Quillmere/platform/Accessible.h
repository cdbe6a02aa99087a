#ifndef ACCESSIBLE_H
#define ACCESSIBLE_H

#include <wx/string.h>

class wxWindow;

// Gives a control the name a screen reader announces, where its visible text
// says too little (a "..." button) or nothing (a progress bar).
void SetAccessibleName(wxWindow* window, const wxString& name);

#endif
