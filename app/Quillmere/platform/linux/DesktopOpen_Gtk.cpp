#include "DesktopOpen.h"

#include <wx/intl.h>

#include <gio/gio.h>
#include <gtk/gtk.h>

bool OpenInDesktopApp(const wxString& path, wxString& why)
{
    GFile* file = g_file_new_for_path(path.fn_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
    GError* error = nullptr;
    const bool opened =
        g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(context), &error);
    g_object_unref(context);
    g_free(uri);
    if (opened)
        return true;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
        // TRANSLATORS: follows "The merged catalog "..." could not be opened: ".
        why = _("no application on this computer is set up to open catalogs (.po files)");
    else
        why = wxString::FromUTF8(error ? error->message : "");
    g_clear_error(&error);
    return false;
}
