#ifndef STOP_REQUEST_H
#define STOP_REQUEST_H

#include "AtomicFile.h"

#include <atomic>

// A request to stop a merge, made by whoever wants it stopped (the user's
// Cancel, a stop signal from outside) on any thread, and read by the merge
// on its own. What a stop means where the merge is, StopsAt() decides, and
// only it.
class StopRequest
{
public:
    enum By
    {
        User,
        Outside // a logout, a closed terminal: no one is left to read a box
    };

    void Ask(By by)
    {
        if (by == Outside)
            m_byOutside = true;
        m_asked = true;
    }
    bool Asked() const { return m_asked; }
    bool ByOutside() const { return m_byOutside; }

    // Whether the merge stops at 'point', once asked. Before the output is
    // touched (msgmerge running, its catalog checked, the question asked),
    // at once: nothing changes. New contents going into a file in place
    // are finished, as half of them would lose both the old and the new
    // catalog. A FIFO or a device keeps nothing, and its reader may never
    // come: writing into one stops.
    bool StopsAt(WritePoint point) const { return Asked() && point != WritePoint::IntoFile; }

private:
    std::atomic<bool> m_asked{false}, m_byOutside{false};
};

#endif
