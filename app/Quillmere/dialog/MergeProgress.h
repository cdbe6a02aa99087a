#ifndef MERGE_PROGRESS_H
#define MERGE_PROGRESS_H

#include "MergeTool.h"

#include <wx/event.h>
#include <wx/stopwatch.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <memory>

class ProgressBox;
class wxEventLoopBase;
class wxWindow;

// A merge run from the dialog: on a thread of its own, while an event loop
// here keeps the windows painted and hears the user. A merge that takes a
// while gets a progress window after half a second (a quick one shows
// none): its bar pulses while msgmerge reads, follows how many messages it
// has merged, and is full while the output is written; its Cancel button
// stops the merge.
//
// Not wxProgressDialog: it shows at once.
class MergeProgress
{
public:
    // 'outPath' is the file the window names.
    MergeProgress(wxWindow* parent, const wxString& outPath);
    ~MergeProgress();

    // Runs 'merge' to its end; its question goes to 'ask' (may be empty: go
    // on), here on the GUI thread.
    MergeResult Run(Merge& merge, const MergeQuestion& ask);

    static const char* const Title;

private:
    void Look();
    void Update(const MergeState& state);
    void Show();

    wxWindow* m_parent;
    wxString m_outPath;
    wxStopWatch m_clock;
    wxEvtHandler m_events; // hears the merge's thread and the timer
    wxTimer m_timer;
    Merge* m_merge = nullptr;
    MergeQuestion m_ask;
    wxEventLoopBase* m_loop = nullptr;
    bool m_asking = false;
    std::unique_ptr<ProgressBox> m_box; // once the merge has taken a while
    bool m_writingSaid = false;
};

#endif
