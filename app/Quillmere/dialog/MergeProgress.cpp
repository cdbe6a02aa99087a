// The progress window shown while a long merge runs, and the wait for it.

#include "MergeProgress.h"
#include "ProgressBox.h"

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>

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

MergeProgress::~MergeProgress() = default;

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
    if (!m_box && m_clock.Time() >= kShowAfterMs)
        Show();
    if (m_box)
        Update(state);
}

// While msgmerge reads the catalogs the bar pulses; then it follows the
// messages merged; once they are all merged the output is written.
void MergeProgress::Update(const MergeState& state)
{
    wxGauge* const gauge = m_box->Gauge();
    if (state.phase == MergeState::Writing || state.phase == MergeState::Asking)
    {
        gauge->SetValue(gauge->GetRange());
        if (!m_writingSaid)
            // TRANSLATORS: %s is the output file's name.
            m_box->Say(wxString::Format(_("Writing the merged catalog to %s..."),
                                        wxFileName(m_outPath).GetFullName()));
        m_writingSaid = true;
        return;
    }
    if (state.done == 0 || state.expected == 0)
    {
        gauge->Pulse();
        return;
    }
    const unsigned long long steps = std::min(state.expected, kMostSteps);
    if (gauge->GetRange() != int(steps))
        gauge->SetRange(int(steps));
    gauge->SetValue(int(std::min(state.done, state.expected) * steps / state.expected));
}

void MergeProgress::Show()
{
    m_box = std::make_unique<ProgressBox>(m_parent,
                                          // TRANSLATORS: %s is the output file's name.
                                          wxString::Format(_("Merging the translations into %s..."),
                                                           wxFileName(m_outPath).GetFullName()),
                                          1, [this] { m_merge->Stop(StopRequest::User); });
}
