// The progress window shown while a long merge runs.

#include "MergeProgress.h"
#include "Accessible.h"
#include "StopRequest.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

namespace
{
const long kShowAfterMs = 500;
const long kUpdateMs = 100;

// msgmerge prints a dot for every ten messages of the new catalog. Their
// number is that of the lines starting with "msgid ": cheap to find for a
// plain file, and not looked for in anything else (reading a FIFO here would
// take the catalog away from msgmerge). 0: not known.
int ExpectedDots(const wxString& newPath)
{
    if (!wxFileName::FileExists(newPath))
        return 0;
    wxFFile file(newPath, "rb");
    if (!file.IsOpened())
        return 0;
    static const char kKeyword[] = "msgid ";
    std::vector<char> buffer(64 * 1024);
    long messages = 0;
    int matched = 0; // characters of kKeyword seen since the line began; -1: none
    size_t n;
    while ((n = file.Read(buffer.data(), buffer.size())) > 0)
        for (size_t i = 0; i < n; ++i)
        {
            if (buffer[i] == '\n')
                matched = 0;
            else if (matched >= 0 && buffer[i] == kKeyword[matched])
            {
                if (++matched == int(sizeof kKeyword - 1))
                {
                    ++messages;
                    matched = -1;
                }
            }
            else
                matched = -1;
        }
    return int(std::min(messages / 10, 1000000L));
}
} // namespace

// TRANSLATORS: the progress window's title.
const char* const MergeProgress::Title = wxTRANSLATE("Merging");

MergeProgress::MergeProgress(wxWindow* parent, const wxString& newPath, const wxString& outPath,
                             StopRequest& stop)
    : m_parent(parent), m_newPath(newPath), m_outPath(outPath), m_stop(stop)
{
}

MergeProgress::~MergeProgress()
{
    if (m_window)
        m_window->Destroy();
}

void MergeProgress::Tick(unsigned long long dots)
{
    if (!m_window && m_clock.Time() >= kShowAfterMs)
        Show();
    if (m_window && m_sinceUpdate.Time() >= kUpdateMs)
    {
        Update(dots);
        m_sinceUpdate.Start();
    }
    wxTheApp->Yield(true);
}

// While msgmerge reads the catalogs it says nothing, and the bar pulses;
// then it prints its dots as it merges, and the bar follows them; after the
// last one it writes the merged catalog.
void MergeProgress::Update(unsigned long long dots)
{
    const int range = m_gauge->GetRange();
    if (dots == 0 || range <= 1)
        m_gauge->Pulse();
    else if (dots < static_cast<unsigned long long>(range))
        m_gauge->SetValue(int(dots));
    else if (m_gauge->GetValue() < range)
    {
        m_gauge->SetValue(range);
        // TRANSLATORS: %s is the output file's name.
        Say(wxString::Format(_("Writing the merged catalog to %s..."),
                             wxFileName(m_outPath).GetFullName()));
    }
}

// The text labels the bar, for a screen reader too.
void MergeProgress::Say(const wxString& text)
{
    m_text->SetLabel(text);
    SetAccessibleName(m_gauge, text);
    m_window->Layout();
}

void MergeProgress::Show()
{
    m_window = new wxDialog(m_parent, wxID_ANY, wxGetTranslation(Title), wxDefaultPosition,
                            wxDefaultSize, wxCAPTION | wxCLOSE_BOX);
    m_text = new wxStaticText(m_window, wxID_ANY, wxEmptyString);
    m_gauge = new wxGauge(m_window, wxID_ANY, std::max(ExpectedDots(m_newPath), 1),
                          wxDefaultPosition, m_window->FromDIP(wxSize(360, -1)));
    auto* cancel = new wxButton(m_window, wxID_CANCEL, _("Cancel"));

    auto* column = new wxBoxSizer(wxVERTICAL);
    const int border = m_window->FromDIP(10);
    column->Add(m_text, wxSizerFlags().Border(wxALL, border));
    column->Add(m_gauge, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, border));
    column->Add(cancel, wxSizerFlags().Right().Border(wxALL, border));
    m_window->SetSizer(column);
    // TRANSLATORS: %s is the output file's name.
    Say(wxString::Format(_("Merging the translations into %s..."),
                         wxFileName(m_outPath).GetFullName()));
    m_window->Fit();

    // Cancel, Escape and the close box all stop the merge; the window goes
    // when the merge has ended.
    auto stop = [this, cancel]
    {
        m_stop.Ask(StopRequest::User);
        cancel->Disable();
    };
    cancel->Bind(wxEVT_BUTTON, [stop](wxCommandEvent&) { stop(); });
    m_window->Bind(wxEVT_CLOSE_WINDOW, [stop](wxCloseEvent&) { stop(); });
    m_window->CentreOnParent();
    m_window->Show();
    // The dialog below is disabled: the keyboard comes here, where Escape
    // cancels.
    cancel->SetFocus();
}
