/*
 * Builds a modeless dialog and turns its buttons into calls to a callback. The constructor lays it
 * out and shows it at once. Its owner then changes the text through Say() and the bar through
 * Gauge() until the destructor takes the window down.
 */
#include "ProgressBox.h"
#include "Accessible.h"
#include "MergeProgress.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ProgressBox::ProgressBox(wxWindow* parent, const wxString& text, int range,
                         const std::function<void()>& stop)
{
    m_window = new wxDialog(parent, wxID_ANY, wxGetTranslation(MergeProgress::Title),
                            wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX);
    m_text = new wxStaticText(m_window, wxID_ANY, wxEmptyString);
    // At 150% scaling on Windows, 360 becomes 540 pixels; -1 keeps the default height.
    m_gauge = new wxGauge(m_window, wxID_ANY, range, wxDefaultPosition,
                          m_window->FromDIP(wxSize(360, -1)));
    auto* cancel = new wxButton(m_window, wxID_CANCEL, _("Cancel"));

    auto* column = new wxBoxSizer(wxVERTICAL);
    const int border = m_window->FromDIP(10);
    column->Add(m_text, wxSizerFlags().Border(wxALL, border));
    column->Add(m_gauge, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, border));
    column->Add(cancel, wxSizerFlags().Right().Border(wxALL, border));
    m_window->SetSizer(column);
    // Before Fit(), which sizes the window to this text.
    Say(text);
    m_window->Fit();

    auto stopped = [stop, cancel]
    {
        stop();
        cancel->Disable();
    };
    // Neither handler skips its event, so the dialog's default handling does not close it. The
    // close box still works after Cancel is disabled: 'stop' may run again.
    cancel->Bind(wxEVT_BUTTON, [stopped](wxCommandEvent&) { stopped(); });
    m_window->Bind(wxEVT_CLOSE_WINDOW, [stopped](wxCloseEvent&) { stopped(); });
    m_window->CentreOnParent();
    m_window->Show();
    // The dialog below is disabled: the keyboard comes here, where Escape
    // cancels.
    cancel->SetFocus();
}

ProgressBox::~ProgressBox()
{
    // Deletion waits until pending events are handled; the child controls go with the window.
    m_window->Destroy();
}

void ProgressBox::Say(const wxString& text)
{
    m_text->SetLabel(text);
    SetAccessibleName(m_gauge, text);
    // Places the new text within the present size; the window does not grow.
    m_window->Layout();
}
