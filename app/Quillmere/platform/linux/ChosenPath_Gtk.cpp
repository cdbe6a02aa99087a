#include "ChosenPath.h"

#include <wx/filedlg.h>

#include <gtk/gtk.h>

// The framework reads the chosen name as UTF-8 and gets nothing for one that
// is not (a file from an old archive, named in ISO-8859-1 say); read as the
// framework reads every other file name, it is that very file.
wxString ChosenPath(const wxFileDialog& dialog)
{
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.GetHandle()));
    const wxString path = name ? wxString(name, *wxConvFileName) : wxString();
    g_free(name);
    return path;
}

wxArrayString ChosenPaths(const wxFileDialog& dialog)
{
    wxArrayString paths;
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog.GetHandle()));
    for (GSList* name = names; name; name = name->next)
        paths.push_back(wxString(static_cast<const char*>(name->data), *wxConvFileName));
    g_slist_free_full(names, g_free);
    return paths;
}
