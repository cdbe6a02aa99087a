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
    auto* pane = new wxCollapsiblePane(this, wxID_ANY, _("&Details"));
    auto* text =
        new wxTextCtrl(pane->GetPane(), wxID_ANY, m_details, wxDefaultPosition,
                       FromDIP(wxSize(520, 240)), wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    SetAccessibleName(text, _("Details"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, wxSizerFlags(1).Expand());
    pane->GetPane()->SetSizer(column);
    // The box grows and shrinks with what it shows.
    pane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) { Fit(); });
    sizer->Add(pane, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(10)));
}
