/*
 * Turns the path into a file URI and has GIO launch the default application for it, reporting a
 * failure through 'why'.
 */
#include "DesktopOpen.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

bool OpenInDesktopApp(const wxString& path, OpenFailure& why)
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
    // GIO's code for having no application registered to handle the file; other errors are told
    // apart by their message alone.
    why.noApplication = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
    why.message = wxString::FromUTF8(error ? error->message : "");
    g_clear_error(&error);
    return false;
}
