#include "Accessible.h"

#include <wx/window.h>

#include <gtk/gtk.h>

#include <string>

// The framework has no accessibility support of its own on GTK; the widget's
// ATK object is what the accessibility bus shows. A multi-line field is a
// text view inside a scrolled window: the view is what takes the focus and
// is read, so it gets the name.
void SetAccessibleName(wxWindow* window, const wxString& name)
{
    atk_object_set_name(gtk_widget_get_accessible(window->GetHandle()), name.utf8_str());
    if (window->GetConnectWidget() != window->GetHandle())
        atk_object_set_name(gtk_widget_get_accessible(window->GetConnectWidget()), name.utf8_str());
}

// GTK's own message box is an alert too; its description is what a screen
// reader reads for it.
void SetAlertRole(wxWindow* box, const wxString& text)
{
    AtkObject* accessible = gtk_widget_get_accessible(box->GetHandle());
    atk_object_set_role(accessible, ATK_ROLE_ALERT);
    atk_object_set_description(accessible, text.utf8_str());
}

namespace
{
GtkLabel* LabelIn(GtkWidget* widget)
{
    if (GTK_IS_LABEL(widget))
        return GTK_LABEL(widget);
    GtkLabel* found = nullptr;
    if (GTK_IS_CONTAINER(widget))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next)
            found = LabelIn(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}
} // namespace

// The button's label shows the same text, set as plain text: that clears the
// letter it had registered with the window.
void DropMnemonic(wxWindow* button)
{
    if (GtkLabel* label = LabelIn(button->GetHandle()))
    {
        const std::string text = gtk_label_get_text(label);
        gtk_label_set_text(label, text.c_str());
    }
}
