// The progress window shown while several catalogs are merged, and the wait
// for them.

#include "BatchProgress.h"
#include "ProgressBox.h"
#include "CatalogCounter.h"

#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/intl.h>

namespace
{
const long kShowAfterMs = 500;
const int kLookEveryMs = 100;
const int kSteps = 1000;
} // namespace

BatchProgress::BatchProgress(wxWindow* parent) : m_parent(parent), m_timer(&m_events) {}

BatchProgress::~BatchProgress() = default;

std::vector<MergeResult> BatchProgress::Run(MergeBatch& batch, const MergeBatch::Ask& ask)
{
    m_batch = &batch;
    m_ask = ask;
    m_results.assign(batch.Now().total, MergeResult());
    wxGUIEventLoop loop;
    m_loop = &loop;
    m_events.Bind(wxEVT_THREAD, [this](wxThreadEvent&) { Look(); });
    m_events.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    m_clock.Start();
    batch.Start([this] { m_events.QueueEvent(new wxThreadEvent); });
    m_timer.Start(kLookEveryMs);
    loop.Run();
    m_timer.Stop();
    m_loop = nullptr;
    return m_results;
}

// Hands on what ended and what asks; the batch's Poll is not entered again
// from the question's box, whose own loop brings the timer here meanwhile.
void BatchProgress::Look()
{
    if (m_looking || !m_loop)
        return;
    m_looking = true;
    const bool over = m_batch->Poll(
        [this](size_t index, const MergeResult& result) { m_results[index] = result; }, m_ask);
    m_looking = false;
    if (over)
    {
        if (m_loop->IsRunning())
            m_loop->Exit();
        return;
    }
    const MergeBatch::Progress now = m_batch->Now();
    const wxString text =
        wxString::Format(wxPLURAL("%s of %s catalog done", "%s of %s catalogs done", now.total),
                         Number(now.ended), Number(now.total));
    if (!m_box && m_clock.Time() >= kShowAfterMs)
        // Cancel, Escape and the close box stop every running merge; the
        // window goes when they have ended.
        m_box = std::make_unique<ProgressBox>(m_parent, text, kSteps,
                                              [this] { m_batch->Stop(StopRequest::User); });
    if (!m_box)
        return;
    m_box->Gauge()->SetValue(int(now.Fraction() * kSteps));
    if (m_text != text)
        m_box->Say(text);
    m_text = text;
}
