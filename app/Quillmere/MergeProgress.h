#ifndef MERGE_PROGRESS_H
#define MERGE_PROGRESS_H

#include <wx/stopwatch.h>
#include <wx/string.h>
#include <wx/timer.h>

struct ToolProgress;
class wxDialog;
class wxGauge;
class wxStaticText;
class wxWindow;

// The progress window of a merge that takes a while. It appears once the
// merge has run for half a second, so that a quick merge shows none; its bar
// pulses while msgmerge reads, follows its progress dots while it merges,
// and is full while it writes; its Cancel button stops the merge.
// It lives as long as the merge, on the event loop that keeps the windows
// painted.
//
// Not wxProgressDialog: it shows at once, and is driven by the code doing the
// work, each Update() running the event loop itself; here the merge waits in
// the event loop, and this window looks at how far it got.
class MergeProgress
{
public:
    // 'newPath' sets how far the bar goes; 'outPath' is the file it names.
    MergeProgress(wxWindow* parent, ToolProgress& progress, const wxString& newPath,
                  const wxString& outPath);
    ~MergeProgress();

    static const char* const Title;

private:
    void OnTick();
    void Show();
    void Say(const wxString& text);

    wxWindow* m_parent;
    ToolProgress& m_progress;
    wxString m_newPath, m_outPath;
    wxTimer m_timer;
    wxStopWatch m_clock;
    wxDialog* m_window = nullptr;
    wxStaticText* m_text = nullptr;
    wxGauge* m_gauge = nullptr;
};

#endif
