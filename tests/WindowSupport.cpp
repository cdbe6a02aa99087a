#include "WindowSupport.h"
#include "ReportBox.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/time.h>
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

bool WaitUntil(const std::function<bool()>& done, const char* what)
{
    bool held = done();
    const wxLongLong deadline = wxGetLocalTimeMillis() + 30000;
    // A loop of its own, not wxYield(): only a running loop translates keys
    // (Tab into navigation) on Windows.
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   held = held || done();
                   // A merge's own loop may run inside this one; leave ours
                   // only once it is the running one again.
                   if ((held || wxGetLocalTimeMillis() > deadline) && loop.IsRunning())
                       loop.Exit();
               });
    if (!held)
    {
        timer.Start(10);
        loop.Run();
    }
    if (!held)
        ADD_FAILURE() << "waited in vain for " << what;
    return held;
}

void ShowOnScreen(wxTopLevelWindow& window)
{
    bool painted = false;
    const auto seen = [&painted](wxPaintEvent& event)
    {
        painted = true;
        event.Skip();
    };
    window.Bind(wxEVT_PAINT, seen);
    window.Show();
    WaitUntil([&] { return painted; }, "the window to be painted");
    window.Unbind(wxEVT_PAINT, seen);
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

void PressReturnIn(wxWindow* window)
{
#ifdef __WXMSW__
    // Posted as the keyboard posts it: Wine holds a simulated key down for as
    // long as the merge it starts keeps the dialog closed to input, and
    // repeats it.
    const HWND handle = static_cast<HWND>(window->GetHandle());
    ::PostMessage(handle, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    ::PostMessage(handle, WM_KEYUP, VK_RETURN, 0xC01C0001);
#else
    (void)window;
    wxUIActionSimulator().Char(WXK_RETURN);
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
