#include "WindowSupport.h"
#include "ReportBox.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#ifdef __WINDOWS__
#include <wx/access.h>
#include <wx/msw/wrapwin.h>
#endif

namespace
{
wxLayoutDirection g_layoutDirection = wxLayout_Default;
} // namespace

ScopedLayoutDirection::ScopedLayoutDirection(wxLayoutDirection direction)
{
    g_layoutDirection = direction;
}

ScopedLayoutDirection::~ScopedLayoutDirection()
{
    g_layoutDirection = wxLayout_Default;
}

wxLayoutDirection AppLayoutDirection()
{
    return g_layoutDirection;
}

bool Mirrored(wxWindow* window)
{
#ifdef __WXGTK__
    return gtk_widget_get_direction(window->GetHandle()) == GTK_TEXT_DIR_RTL;
#elif defined(__WXMSW__)
    const HWND handle = static_cast<HWND>(window->GetHandle());
    return (::GetWindowLongPtr(handle, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
#endif
}

// The box's accessible as the accessibility bus (GTK) or a screen reader
// (Windows) asks it.
wxString Announced(wxWindow* box)
{
#ifdef __WXGTK__
    AtkObject* accessible = gtk_widget_get_accessible(box->GetHandle());
    const char* description = atk_object_get_description(accessible);
    if (atk_object_get_role(accessible) != ATK_ROLE_ALERT || !description)
        return wxString();
    return wxString::FromUTF8(description);
#elif defined(__WXMSW__)
    wxAccessible* accessible = box->GetAccessible();
    wxAccRole role;
    wxString description;
    if (!accessible || accessible->GetRole(wxACC_SELF, &role) != wxACC_OK ||
        role != wxROLE_SYSTEM_ALERT ||
        accessible->GetDescription(wxACC_SELF, &description) != wxACC_OK)
        return wxString();
    return description;
#endif
}

void Settle()
{
#ifdef __WXMSW__
    // Keyboard input is translated (Tab into navigation, keys into
    // characters) only by a running event loop, not by wxYield().
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(200);
    loop.Run();
#else
    for (int i = 0; i < 10; ++i)
    {
        wxYield();
        wxMilliSleep(20);
    }
#endif
}

void PressButton(wxButton* button)
{
#ifdef __WXGTK__
    gtk_button_clicked(GTK_BUTTON(button->GetHandle()));
#elif defined(__WXMSW__)
    ::SendMessage(static_cast<HWND>(button->GetHandle()), BM_CLICK, 0, 0);
#endif
}

void PressCloseBox(wxDialog* dialog)
{
#ifdef __WXGTK__
    gtk_window_close(GTK_WINDOW(dialog->GetHandle()));
#elif defined(__WXMSW__)
    ::SendMessage(static_cast<HWND>(dialog->GetHandle()), WM_SYSCOMMAND, SC_CLOSE, 0);
#endif
}

int BoxRecorder::Enter(wxDialog* dialog)
{
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    if (!box)
    {
        ADD_FAILURE() << "unexpected dialog: " << dialog->GetTitle().utf8_str();
        return wxID_CANCEL;
    }
    auto* report = dynamic_cast<ReportBox*>(dialog);
    boxes.push_back({box->GetMessage(), box->GetCaption(), box->GetMessageDialogStyle(),
                     report ? report->GetDetails() : wxString()});
    if (onShow)
        onShow();
    return answer;
}
