#ifndef MERGE_TOOL_H
#define MERGE_TOOL_H

#include "CatalogCounter.h"
#include "MergeReport.h"
#include "StopRequest.h"

#include <wx/string.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Asks the user 'question' before the output changes; true: go on.
using MergeQuestion = std::function<bool(const wxString& question)>;

// How far a merge has got, as data for whoever shows it.
struct MergeState
{
    enum Phase
    {
        Reading, // msgmerge reads the catalogs
        Merging, // msgmerge merges them, 'done' of 'expected' messages so far
        Writing, // the merged catalog goes into the output
        Asking,  // the question waits for an answer
        Ended    // the result is there
    } phase = Reading;
    unsigned long long done = 0;
    unsigned long long expected = 0; // the new catalog's messages; 0: not known (yet)
};

struct MergeResult
{
    enum Outcome
    {
        Merged,   // 'counts' says what the output catalog holds, 'report' what changed
        Failed,   // 'reason' says what went wrong, in the user's terms; 'report'
                  // lists any translations that would have been lost
        Cancelled // by the user; nothing changed
    } outcome = Failed;
    wxString reason;
    CatalogCounts counts;
    MergeReport report;
    // msgmerge ran, and what it wrote was not taken: the reason says what
    // happened, and no advice about paths and contents fits it.
    bool refused = false;
    // What msgmerge said besides its progress, line by line, also when it
    // succeeded (a warning).
    std::vector<wxString> said;

    // The first of those lines, to show with the outcome.
    wxString SaidBriefly() const;
    // What "Finished" is followed by: what the output holds, what changed,
    // and msgmerge's first lines.
    wxString Report() const;
    // Why it failed, as the user is told: a refusal's own reason, or
    // msgmerge's after the plea to check the paths.
    wxString FailureText() const;
    // The report's lists, then all of those lines.
    wxString Details() const;
};

// A merge: GNU gettext's msgmerge run on the old and new catalogs, without a
// command interpreter. Its output passes through this program into a pending
// file, every write checked and counted, and takes the output file's place
// only when msgmerge succeeded and all of it is written; on any failure the
// output file and the inputs are left exactly as they were. Nor does it when
// a translation of the old catalog would be missing from the merged one, nor
// when the output file changed since the merge began (another program saved
// it). Where most translated messages would become obsolete, the output
// changes only if the question is answered so.
//
// Nothing is shared between two merges: any number may run at once, each on
// a thread of its own (Start) or on its caller's (Run). State(), Stop() and
// Answer() may be called from any thread.
class Merge
{
public:
    Merge(const wxString& oldPath, const wxString& newPath, const wxString& outPath);
    // Stops a merge still running, changing nothing, and waits for its end.
    ~Merge();
    Merge(const Merge&) = delete;
    Merge& operator=(const Merge&) = delete;

    // Runs it on this thread to its end; 'ask' (may be empty: go on) answers
    // the question here.
    MergeResult Run(const MergeQuestion& ask = nullptr);

    // Runs it on a thread of its own. 'changed' (may be empty) is called on
    // that thread when it begins asking and when it has ended, so that its
    // owner need not look all the time.
    void Start(const std::function<void()>& changed = nullptr);
    MergeState State() const;
    // While State() is Asking: the question, for the owner to put to the
    // user, and the answer.
    wxString Question() const;
    void Answer(bool goOn);
    // Once State() is Ended: what came of it.
    MergeResult Result();

    // Asks it to stop. Until its output is touched it changes nothing; a
    // file being written in place is finished first.
    void Stop(StopRequest::By by);
    const StopRequest& StopAsked() const { return m_stop; }

private:
    MergeResult RunToEnd(const MergeQuestion& ask);
    bool AskOwner(const wxString& question);
    void SetPhase(MergeState::Phase phase);

    const wxString m_oldPath, m_newPath, m_outPath;
    StopRequest m_stop;
    std::atomic<MergeState::Phase> m_phase{MergeState::Reading};
    std::atomic<unsigned long long> m_done{0}, m_expected{0};

    std::function<void()> m_changed;
    std::thread m_thread;
    MergeResult m_result; // written by the merge's thread before it is Ended

    // The question and its answer, handed between the threads.
    mutable std::mutex m_asking;
    std::condition_variable m_answered;
    wxString m_question;
    enum
    {
        Unanswered,
        GoOn,
        DoNot
    } m_answer = Unanswered;
};

#endif
