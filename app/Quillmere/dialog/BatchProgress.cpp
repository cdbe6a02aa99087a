// The progress window shown while several catalogs are merged, and the wait
// for them.

#include "BatchProgress.h"
#include "Accessible.h"
#include "CatalogCounter.h"
#include "MergeProgress.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace
{
const long kShowAfterMs = 500;
const int kLookEveryMs = 100;
const int kSteps = 1000;
} // namespace

BatchProgress::BatchProgress(wxWindow* parent) : m_parent(parent), m_timer(&m_events) {}

BatchProgress::~BatchProgress()
{
    if (m_window)
        m_window->Destroy();
}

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
    if (!m_window && m_clock.Time() >= kShowAfterMs)
        Show();
    if (!m_window)
        return;
    const MergeBatch::Progress now = m_batch->Now();
    m_gauge->SetValue(int(now.Fraction() * kSteps));
    const wxString text =
        wxString::Format(wxPLURAL("%s of %s catalog done", "%s of %s catalogs done", now.total),
                         Number(now.ended), Number(now.total));
    if (m_text->GetLabel() != text)
    {
        // The text labels the bar, for a screen reader too.
        m_text->SetLabel(text);
        SetAccessibleName(m_gauge, text);
        m_window->Layout();
    }
}

void BatchProgress::Show()
{
    m_window = new wxDialog(m_parent, wxID_ANY, wxGetTranslation(MergeProgress::Title),
                            wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX);
    m_text = new wxStaticText(m_window, wxID_ANY, wxEmptyString);
    m_gauge = new wxGauge(m_window, wxID_ANY, kSteps, wxDefaultPosition,
                          m_window->FromDIP(wxSize(360, -1)));
    auto* cancel = new wxButton(m_window, wxID_CANCEL, _("Cancel"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    const int border = m_window->FromDIP(10);
    column->Add(m_text, wxSizerFlags().Border(wxALL, border));
    column->Add(m_gauge, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, border));
    column->Add(cancel, wxSizerFlags().Right().Border(wxALL, border));
    m_window->SetSizer(column);
    m_window->Fit();

    // Cancel, Escape and the close box all stop every running merge; the
    // window goes when they have ended.
    auto stop = [this, cancel]
    {
        m_batch->Stop(StopRequest::User);
        cancel->Disable();
    };
    cancel->Bind(wxEVT_BUTTON, [stop](wxCommandEvent&) { stop(); });
    m_window->Bind(wxEVT_CLOSE_WINDOW, [stop](wxCloseEvent&) { stop(); });
    m_window->CentreOnParent();
    m_window->Show();
    cancel->SetFocus();
}
