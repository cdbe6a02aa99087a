// The box after a merge, with its lists in the details.

#include "ReportBox.h"
#include "Accessible.h"

#include <wx/collpane.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// The box's texts and its details are this wide at most: a long summary in a
// wordy language wraps instead of widening the box past the details' field.
constexpr int kWidth = 520;
} // namespace

ReportBox::ReportBox(wxWindow* parent, const wxString& message, const wxString& details, long style)
    : wxGenericMessageDialog(parent, message, _("Message"), style), m_details(details)
{
    // Comes forward with the keyboard's focus, as the toolkit's own boxes
    // do, also where no window manager gives it.
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             if (event.IsShown())
             {
                 // Return and Escape are OK's keys; Alt+O is Open's.
                 if (wxWindow* ok = FindWindow(wxID_OK))
                     DropMnemonic(ok);
                 Raise();
             }
             event.Skip();
         });
}

// Called once the box's texts are made, a line each, and before the box
// takes its size from them.
void ReportBox::AddMessageDialogDetails(wxSizer* sizer)
{
    for (wxWindow* child : GetChildren())
        if (auto* line = dynamic_cast<wxStaticText*>(child))
            line->Wrap(FromDIP(kWidth));
    // Announced with its text, as the toolkit's own boxes are. Only here: the
    // box's window is made as it is first shown, with the text set last.
    SetAlertRole(this, GetFullMessage());
    if (m_details.empty())
        return;
    // TRANSLATORS: folds the lists of the box after a merge; "&" marks the
    // Alt key's letter.
    const wxString label = _("&Details");
    auto* pane = new wxCollapsiblePane(this, wxID_ANY, label);
    auto* text = new wxTextCtrl(pane->GetPane(), wxID_ANY, m_details, wxDefaultPosition,
                                FromDIP(wxSize(kWidth, 240)),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    SetAccessibleName(text, _("Details"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, wxSizerFlags(1).Expand());
    pane->GetPane()->SetSizer(column);
    // The box grows and shrinks with what it shows.
    pane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) { Fit(); });
    // Alt and the label's marked letter unfold it from anywhere in the box,
    // as GTK's own header does; the framework's header on Windows would not.
    wxString plain;
    const int index = wxControl::FindAccelIndex(label, &plain);
    const wxChar letter = index < 0 ? 0 : wxChar(wxToupper(wxChar(plain[index])));
    Bind(wxEVT_CHAR_HOOK,
         [this, pane, letter](wxKeyEvent& event)
         {
             if (letter && event.GetModifiers() == wxMOD_ALT &&
                 wxToupper(event.GetUnicodeKey()) == letter)
             {
                 pane->Collapse(!pane->IsCollapsed());
                 Fit();
                 return;
             }
             event.Skip();
         });
    sizer->Add(pane, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(10)));
}
