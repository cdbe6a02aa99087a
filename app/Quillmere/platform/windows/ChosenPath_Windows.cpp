/*
 * Hands back what the file dialog reports as picked, one path or several.
 */
#include "ChosenPath.h"

#include <wx/filedlg.h>

wxString ChosenPath(const wxFileDialog& dialog)
{
    return dialog.GetPath();
}

wxArrayString ChosenPaths(const wxFileDialog& dialog)
{
    wxArrayString paths;
    dialog.GetPaths(paths);
    return paths;
}
