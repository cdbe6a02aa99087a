// The box after a merge, with its lists in the details.

#include "ReportBox.h"
#include "Accessible.h"

#include <wx/collpane.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

ReportBox::ReportBox(wxWindow* parent, const wxString& message, const wxString& details, long style)
    : wxGenericMessageDialog(parent, message, _("Message"), style), m_details(details)
{
    // Comes forward with the keyboard's focus, as the toolkit's own boxes
    // do, also where no window manager gives it.
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             if (event.IsShown())
                 Raise();
             event.Skip();
         });
}

void ReportBox::AddMessageDialogDetails(wxSizer* sizer)
{
    if (m_details.empty())
        return;
    // TRANSLATORS: folds the lists of the box after a merge; "&" marks the
    // Alt key's letter.
    const wxString label = _("&Details");
    auto* pane = new wxCollapsiblePane(this, wxID_ANY, label);
    auto* text =
        new wxTextCtrl(pane->GetPane(), wxID_ANY, m_details, wxDefaultPosition,
                       FromDIP(wxSize(520, 240)), wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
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
