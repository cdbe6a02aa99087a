/*
 * True without a display, or when the display has a default seat.
 */
#include "Display.h"

#include <gtk/gtk.h>

bool DisplayTakesInput()
{
    GdkDisplay* display = gdk_display_get_default();
    return !display || gdk_display_get_default_seat(display);
}
