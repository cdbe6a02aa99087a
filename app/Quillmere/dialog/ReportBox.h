#ifndef REPORT_BOX_H
#define REPORT_BOX_H

#include <wx/msgdlg.h>

// A message box with lists below its text, folded under "Details" until the
// user asks for them: hundreds of lines need a field that scrolls, which the
// toolkit's own boxes cannot hold. Keyboard and screen reader reach them as
// any other control.
class ReportBox : public wxGenericMessageDialog
{
public:
    ReportBox(wxWindow* parent, const wxString& message, const wxString& details, long style);

    const wxString& GetDetails() const { return m_details; }

protected:
    void AddMessageDialogDetails(wxSizer* sizer) override;

private:
    wxString m_details;
};

#endif
