#include "Display.h"

#include <wx/intl.h>

#include <gtk/gtk.h>

// A Wayland compositor may have no input devices at all (a headless one);
// the toolkit then crashes as a modal dialog takes the input.
wxString DisplayProblem()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display && !gdk_display_get_default_seat(display))
        return _("the display has no keyboard or pointer");
    return wxString();
}
