#ifndef ACCESSIBLE_H
#define ACCESSIBLE_H

#include <wx/string.h>

class wxWindow;

// Gives a control the name a screen reader announces, where its visible text
// says too little (a "..." button) or nothing (a progress bar).
void SetAccessibleName(wxWindow* window, const wxString& name);

// Makes a box of our own one that a screen reader announces as it does the
// toolkit's message boxes: as an alert, reading out 'text', not just its
// title and the focused button. Called again, it says the new text.
void SetAlertRole(wxWindow* box, const wxString& text);

// Takes the Alt key's letter off a button whose label the toolkit gives it
// (GTK's OK is "_OK"), so that a button beside it keeps its own: where two
// share a letter, Alt and that letter only moves the focus between them.
void DropMnemonic(wxWindow* button);

#endif
