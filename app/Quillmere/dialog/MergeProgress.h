#ifndef MERGE_PROGRESS_H
#define MERGE_PROGRESS_H

#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/string.h>

class StopRequest;

class wxDialog;
class wxGauge;
class wxStaticText;
class wxWindow;

// The progress window of a merge that takes a while. It appears once the
// merge has run for half a second, so that a quick merge shows none; its bar
// pulses while msgmerge reads, follows its progress dots while it merges,
// and is full while it writes; its Cancel button asks the merge to stop.
//
// Not wxProgressDialog: it shows at once. Like it, this one is driven by the
// code doing the work: the merge's tick.
class MergeProgress
{
public:
    // 'newPath' sets how far the bar goes; 'outPath' is the file it names;
    // Cancel asks 'stop'.
    MergeProgress(wxWindow* parent, const wxString& newPath, const wxString& outPath,
                  StopRequest& stop);
    ~MergeProgress();

    // The merge's tick: shows how far msgmerge got, keeps the windows
    // painted and takes the user's input.
    void Tick(unsigned long long dots);

    static const char* const Title;

private:
    void Update(unsigned long long dots);
    void Show();
    void Say(const wxString& text);

    wxWindow* m_parent;
    wxString m_newPath, m_outPath;
    wxStopWatch m_clock, m_sinceUpdate;
    wxEventLoopGuarantor m_loop; // events are dispatched only through an active loop
    StopRequest& m_stop;
    wxDialog* m_window = nullptr;
    wxStaticText* m_text = nullptr;
    wxGauge* m_gauge = nullptr;
};

#endif
