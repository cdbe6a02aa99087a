// A merge as an object: run on its caller's thread or on one of its own,
// with how far it has got, its question and its stop request handed between
// the threads.

#include "MergeTool.h"

Merge::Merge(const wxString& oldPath, const wxString& newPath, const wxString& outPath)
    : m_oldPath(oldPath), m_newPath(newPath), m_outPath(outPath)
{
}

Merge::~Merge()
{
    if (!m_thread.joinable())
        return;
    Stop(StopRequest::User);
    m_thread.join();
}

MergeResult Merge::Run(const MergeQuestion& ask)
{
    MergeResult result = RunToEnd(ask);
    SetPhase(MergeState::Ended);
    return result;
}

void Merge::Start(const std::function<void()>& changed)
{
    m_changed = changed;
    m_thread = std::thread(
        [this]
        {
            m_result = RunToEnd([this](const wxString& question) { return AskOwner(question); });
            SetPhase(MergeState::Ended);
        });
}

// msgmerge prints its progress dots as it merges, then writes the merged
// catalog: after the last dot, the output is being written.
MergeState Merge::State() const
{
    MergeState state;
    state.phase = m_phase;
    state.done = m_done;
    state.expected = m_expected;
    if (state.phase == MergeState::Reading && state.done > 0)
        state.phase = state.expected > 0 && state.done >= state.expected ? MergeState::Writing
                                                                         : MergeState::Merging;
    return state;
}

wxString Merge::Question() const
{
    const std::lock_guard<std::mutex> lock(m_asking);
    return m_question;
}

void Merge::Answer(bool goOn)
{
    const std::lock_guard<std::mutex> lock(m_asking);
    m_answer = goOn ? GoOn : DoNot;
    m_answered.notify_all();
}

MergeResult Merge::Result()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_result;
}

void Merge::Stop(StopRequest::By by)
{
    m_stop.Ask(by);
    // A question still open is answered by the stop.
    const std::lock_guard<std::mutex> lock(m_asking);
    m_answered.notify_all();
}

// On the merge's thread: the owner is told, and the merge waits for the
// answer or a stop.
bool Merge::AskOwner(const wxString& question)
{
    {
        const std::lock_guard<std::mutex> lock(m_asking);
        m_question = question;
        m_answer = Unanswered;
    }
    SetPhase(MergeState::Asking);
    std::unique_lock<std::mutex> lock(m_asking);
    m_answered.wait(lock, [this] { return m_answer != Unanswered || m_stop.Asked(); });
    m_phase = MergeState::Writing;
    return m_answer == GoOn;
}

void Merge::SetPhase(MergeState::Phase phase)
{
    m_phase = phase;
    if ((phase == MergeState::Asking || phase == MergeState::Ended) && m_changed)
        m_changed();
}
