// The progress window shown while a long merge runs, and the wait for it.

#include "MergeProgress.h"
#include "Accessible.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{
const long kShowAfterMs = 500;
const int kLookEveryMs = 100;
// The bar's steps; a gauge's range is an int.
const unsigned long long kMostSteps = 1000000;
} // namespace

// TRANSLATORS: the progress window's title.
const char* const MergeProgress::Title = wxTRANSLATE("Merging");

MergeProgress::MergeProgress(wxWindow* parent, const wxString& outPath)
    : m_parent(parent), m_outPath(outPath), m_timer(&m_events)
{
}

MergeProgress::~MergeProgress()
{
    if (m_window)
        m_window->Destroy();
}

// The merge's thread says when it asks or has ended; the timer brings the
// rest (how far it got, the time to show the window) meanwhile.
MergeResult MergeProgress::Run(Merge& merge, const MergeQuestion& ask)
{
    m_merge = &merge;
    m_ask = ask;
    wxGUIEventLoop loop;
    m_loop = &loop;
    m_events.Bind(wxEVT_THREAD, [this](wxThreadEvent&) { Look(); });
    m_events.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    m_clock.Start();
    merge.Start([this] { m_events.QueueEvent(new wxThreadEvent); });
    m_timer.Start(kLookEveryMs);
    loop.Run();
    m_timer.Stop();
    m_loop = nullptr;
    return merge.Result();
}

void MergeProgress::Look()
{
    const MergeState state = m_merge->State();
    if (state.phase == MergeState::Ended)
    {
        if (m_loop->IsRunning())
            m_loop->Exit();
        return;
    }
    if (state.phase == MergeState::Asking && !m_asking)
    {
        m_asking = true;
        m_merge->Answer(!m_ask || m_ask(m_merge->Question()));
        m_asking = false;
        return;
    }
    if (!m_window && m_clock.Time() >= kShowAfterMs)
        Show();
    if (m_window)
        Update(state);
}

// While msgmerge reads the catalogs the bar pulses; then it follows the
// messages merged; once they are all merged the output is written.
void MergeProgress::Update(const MergeState& state)
{
    if (state.phase == MergeState::Writing || state.phase == MergeState::Asking)
    {
        m_gauge->SetValue(m_gauge->GetRange());
        if (!m_writingSaid)
            // TRANSLATORS: %s is the output file's name.
            Say(wxString::Format(_("Writing the merged catalog to %s..."),
                                 wxFileName(m_outPath).GetFullName()));
        m_writingSaid = true;
        return;
    }
    if (state.done == 0 || state.expected == 0)
    {
        m_gauge->Pulse();
        return;
    }
    const unsigned long long steps = std::min(state.expected, kMostSteps);
    if (m_gauge->GetRange() != int(steps))
        m_gauge->SetRange(int(steps));
    m_gauge->SetValue(int(std::min(state.done, state.expected) * steps / state.expected));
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
    m_gauge =
        new wxGauge(m_window, wxID_ANY, 1, wxDefaultPosition, m_window->FromDIP(wxSize(360, -1)));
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
        m_merge->Stop(StopRequest::User);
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
