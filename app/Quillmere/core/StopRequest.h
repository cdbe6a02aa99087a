#ifndef STOP_REQUEST_H
#define STOP_REQUEST_H

// A request to stop a merge, made by whoever wants it stopped (the user's
// Cancel, a stop signal from outside) and read by the merge wherever it can
// still stop: while msgmerge runs, and at the last look before the output
// changes. Made and read on the GUI thread.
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
        m_asked = true;
        m_byOutside = m_byOutside || by == Outside;
    }
    bool Asked() const { return m_asked; }
    bool ByOutside() const { return m_byOutside; }

private:
    bool m_asked = false;
    bool m_byOutside = false;
};

#endif
