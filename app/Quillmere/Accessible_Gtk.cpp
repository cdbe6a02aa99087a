#include "Accessible.h"

#include <wx/window.h>

#include <gtk/gtk.h>

// The framework has no accessibility support of its own on GTK; the widget's
// ATK object is what the accessibility bus shows.
void SetAccessibleName(wxWindow* window, const wxString& name)
{
    atk_object_set_name(gtk_widget_get_accessible(window->GetHandle()), name.utf8_str());
}
