#include "ChosenPath.h"

#include <wx/filedlg.h>

wxString ChosenPath(const wxFileDialog& dialog)
{
    return dialog.GetPath();
}
