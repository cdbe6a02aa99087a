// Merges side by side: a window of running merges over the list, refilled as
// each ends.

#include "MergeBatch.h"

#include <algorithm>
#include <chrono>

// At least one merge at a time: with 0, StartMore would start none and Run would wait without end.
MergeBatch::MergeBatch(std::vector<Catalog> catalogs, unsigned atOnce)
    : m_catalogs(std::move(catalogs)), m_atOnce(atOnce > 0 ? atOnce : 1)
{
}

void MergeBatch::Run(const Ended& ended, const Ask& ask, const std::function<void()>& waiting)
{
    Start(
        [this]
        {
            // Runs on a merge's thread. The flag is set under m_waking, so a change that comes
            // between Poll's return and the wait below is not missed.
            const std::lock_guard<std::mutex> lock(m_waking);
            m_woken = true;
            m_wake.notify_all();
        });
    while (!Poll(ended, ask))
    {
        std::unique_lock<std::mutex> lock(m_waking);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_woken; }))
            if (waiting)
            {
                // Let go while the owner's callback runs, so that a merge's thread can report
                // meanwhile without blocking.
                lock.unlock();
                waiting();
                lock.lock();
            }
        // Cleared before Poll looks again: a change during Poll sets it anew, and the next wait
        // returns at once.
        m_woken = false;
    }
}

void MergeBatch::Start(const std::function<void()>& changed)
{
    // Set before the first merge starts, as StartMore hands it to each.
    m_changed = changed;
    const std::lock_guard<std::mutex> lock(m_mutex);
    StartMore();
}

// With m_mutex held.
void MergeBatch::StartMore()
{
    while (!m_stop.Asked() && m_running.size() < m_atOnce && m_next < m_catalogs.size())
    {
        const Catalog& catalog = m_catalogs[m_next];
        Running running{m_next++,
                        std::make_unique<Merge>(catalog.oldPath, catalog.newPath, catalog.outPath)};
        running.merge->Start(m_changed);
        m_running.push_back(std::move(running));
    }
}

// Hands on one ended merge or one question at a time, the lock let go while
// the owner's callbacks run.
bool MergeBatch::Poll(const Ended& ended, const Ask& ask)
{
    for (;;)
    {
        // Declared outside the locked block, so that the ended merge is joined and destroyed with
        // m_mutex free.
        std::unique_ptr<Merge> done;
        Merge* asking = nullptr;
        size_t index = 0, askingIndex = 0;
        bool neverStarted = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto phaseIs = [](MergeState::Phase phase)
            { return [phase](const Running& r) { return r.merge->State().phase == phase; }; };
            const auto over =
                std::find_if(m_running.begin(), m_running.end(), phaseIs(MergeState::Ended));
            if (over != m_running.end())
            {
                index = over->index;
                done = std::move(over->merge);
                m_running.erase(over);
            }
            else
            {
                // A merge asks once; it may still say so a moment after the
                // answer.
                const auto asks = std::find_if(
                    m_running.begin(), m_running.end(),
                    [&](const Running& r) { return !r.asked && phaseIs(MergeState::Asking)(r); });
                if (asks != m_running.end())
                {
                    asks->asked = true;
                    // Stays good once the lock is let go: only Poll removes merges, and a growing
                    // vector moves the unique_ptr, not the Merge.
                    asking = asks->merge.get();
                    askingIndex = asks->index;
                }
            }
            // After a stop, the catalogs not started are handed on one per pass, so that m_ended
            // still reaches the total: of 5 with 2 started, 3 end here as cancelled.
            if (!done && !asking && m_stop.Asked() && m_next < m_catalogs.size())
            {
                index = m_next++;
                neverStarted = true;
            }
            if (done || neverStarted)
                ++m_ended;
            else if (!asking)
            {
                // Reached only with nothing left to hand on. An empty list gives 0 == 0, done at
                // once.
                StartMore();
                return m_ended == m_catalogs.size();
            }
        }
        if (done)
            ended(index, done->Result());
        else if (neverStarted)
        {
            MergeResult cancelled;
            cancelled.outcome = MergeResult::Cancelled;
            ended(index, cancelled);
        }
        else
            asking->Answer(!ask || ask(askingIndex, asking->Question()));
    }
}

void MergeBatch::Stop(StopRequest::By by)
{
    // Asked before the lock is taken: StartMore, which runs under it, either sees the stop or has
    // already put its merge where the loop below finds it.
    m_stop.Ask(by);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const Running& running : m_running)
            running.merge->Stop(by);
    }
    const std::lock_guard<std::mutex> lock(m_waking);
    // Wakes Run even if no merge is running, so that Poll reports the rest as cancelled.
    m_woken = true;
    m_wake.notify_all();
}

MergeBatch::Progress MergeBatch::Now() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Progress progress;
    progress.ended = m_ended;
    progress.total = m_catalogs.size();
    progress.running = m_running.size();
    for (const Running& running : m_running)
    {
        const MergeState state = running.merge->State();
        progress.done += state.done;
        progress.expected += state.expected;
    }
    return progress;
}

double MergeBatch::Progress::Fraction() const
{
    if (total == 0)
        return 1;
    // With 2 of 8 ended, 2 running and 50 of 200 messages done, the share is 0.25 and the result
    // (2 + 0.5) / 8 = 0.3125.
    const double share = expected ? double(done) / double(expected) : 0;
    return std::min(1.0, (double(ended) + share * double(running)) / double(total));
}
