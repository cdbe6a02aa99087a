#ifndef BATCH_PROGRESS_H
#define BATCH_PROGRESS_H

#include "MergeBatch.h"

#include <wx/event.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class ProgressBox;
class wxEventLoopBase;
class wxWindow;

// Several catalogs merged side by side from the dialog, on threads of their
// own, while an event loop here keeps the windows painted and hears the user.
// A batch that takes a while gets a window after half a second: how many
// catalogs are done of all, its bar the work of all of them (the running
// merges' messages too); its Cancel stops every running merge.
class BatchProgress
{
public:
    explicit BatchProgress(wxWindow* parent);
    ~BatchProgress();

    // Runs 'batch' to its end: each catalog's result, in the list's order.
    // Each question goes to 'ask' with its catalog's index, here on the GUI
    // thread.
    std::vector<MergeResult> Run(MergeBatch& batch, const MergeBatch::Ask& ask);

private:
    void Look();

    wxWindow* m_parent;
    wxStopWatch m_clock;
    wxEvtHandler m_events; // hears the merges' threads and the timer
    wxTimer m_timer;
    MergeBatch* m_batch = nullptr;
    MergeBatch::Ask m_ask;
    std::vector<MergeResult> m_results;
    wxEventLoopBase* m_loop = nullptr;
    bool m_looking = false;             // a question's box runs events of its own
    std::unique_ptr<ProgressBox> m_box; // once the batch has taken a while
    wxString m_text;                    // what it says
};

#endif
