#ifndef MERGE_BATCH_H
#define MERGE_BATCH_H

#include "MergeTool.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Several catalogs merged side by side, as many at once as asked: each is a
// Merge of its own, so that one's failure neither stops nor touches another.
// A stop ends the running merges as Cancel does and starts no more; those
// not started end as cancelled, unchanged.
class MergeBatch
{
public:
    struct Catalog
    {
        wxString oldPath, newPath, outPath;
    };
    // How far the batch has got: catalogs ended of all, and the messages the
    // running merges have done of those they expect.
    struct Progress
    {
        size_t ended = 0, total = 0, running = 0;
        unsigned long long done = 0, expected = 0;
        // Of all the work, from 0 to 1: each catalog ended counts one, each
        // running one its share of messages done.
        double Fraction() const;
    };
    // Called on the owner's thread as each catalog's merge ends, in the order
    // they end: its index in the list, and what came of it.
    using Ended = std::function<void(size_t index, const MergeResult& result)>;
    // Asked on the owner's thread: catalog 'index' asks 'question' before its
    // output changes; true: go on.
    using Ask = std::function<bool(size_t index, const wxString& question)>;

    MergeBatch(std::vector<Catalog> catalogs, unsigned atOnce);

    // Runs them all to their end on this thread's watch; 'ask' (may be empty:
    // go on) answers each merge's question here; 'waiting' (may be empty) is
    // called every fifth of a second meanwhile, to show the progress.
    void Run(const Ended& ended, const Ask& ask = nullptr,
             const std::function<void()>& waiting = nullptr);

    // For an owner with an event loop of its own: Start once, 'changed' being
    // called on a merge's thread whenever one asks or ends; then Poll on the
    // owner's thread (not from within its callbacks) until it says that all
    // have ended.
    void Start(const std::function<void()>& changed);
    bool Poll(const Ended& ended, const Ask& ask);

    // From any thread.
    void Stop(StopRequest::By by);
    bool StoppedByOutside() const { return m_stop.ByOutside(); }
    Progress Now() const;

private:
    struct Running
    {
        size_t index;
        std::unique_ptr<Merge> merge;
        bool asked = false;
    };
    void StartMore();

    const std::vector<Catalog> m_catalogs;
    const unsigned m_atOnce;
    std::function<void()> m_changed;
    mutable std::mutex m_mutex; // guards what follows
    std::vector<Running> m_running;
    size_t m_next = 0, m_ended = 0;
    StopRequest m_stop;
    // Run's wait for a merge to ask or end.
    std::mutex m_waking;
    std::condition_variable m_wake;
    bool m_woken = false;
};

#endif
