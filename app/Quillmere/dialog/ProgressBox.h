#ifndef PROGRESS_BOX_H
#define PROGRESS_BOX_H

#include <wx/string.h>

#include <functional>

class wxDialog;
class wxGauge;
class wxStaticText;
class wxWindow;

// The window of a merge that takes a while: a line of text over a bar, and
// Cancel. Cancel, Escape and the close box call 'stop' and disable Cancel;
// the window stays until its owner is done with it.
class ProgressBox
{
public:
    ProgressBox(wxWindow* parent, const wxString& text, int range,
                const std::function<void()>& stop);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;

    // The text labels the bar, for a screen reader too.
    void Say(const wxString& text);
    wxGauge* Gauge() const { return m_gauge; }

private:
    wxDialog* m_window;
    wxStaticText* m_text;
    wxGauge* m_gauge;
};

#endif
