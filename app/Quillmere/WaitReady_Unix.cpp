/*
 * Waits for a descriptor in a nested event loop that either of two things ends: Waker, once the
 * descriptor is ready, or a timer, once 'stop' says so.
 */
#include "WaitReady_Unix.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/timer.h>

#include <memory>
#include <poll.h>

namespace
{
class Waker : public wxEventLoopSourceHandler
{
public:
    explicit Waker(wxEventLoopBase& loop) : m_loop(loop) {}
    void OnReadWaiting() override { m_loop.Exit(); }
    void OnWriteWaiting() override { m_loop.Exit(); }
    void OnExceptionWaiting() override { m_loop.Exit(); }

private:
    wxEventLoopBase& m_loop;
};
} // namespace

bool WaitReady(int fd, short events, const std::function<bool()>& stop)
{
    auto stopped = [&stop] { return stop && stop(); };
    if (stopped())
        return false;

    wxGUIEventLoop loop;
    Waker waker(loop);
    // Exceptional conditions are watched whatever 'events' asks, and end the wait as readiness
    // does.
    const int flags = (events & POLLIN ? wxEVENT_SOURCE_INPUT : 0) |
                      (events & POLLOUT ? wxEVENT_SOURCE_OUTPUT : 0) | wxEVENT_SOURCE_EXCEPTION;
    // Declared after the loop and the waker, so destroyed before them: it points to the waker.
    std::unique_ptr<wxEventLoopSource> source(loop.AddSourceForFD(fd, &waker, flags));
    if (!source)
    {
        // No event loop to wait in: wait here, still asking.
        pollfd ready = {fd, events, 0};
        // poll gives 0 after 100 ms without readiness, and 'stop' is asked again.
        while (!stopped() && poll(&ready, 1, 100) == 0)
            ;
        return !stopped();
    }
    wxTimer ask;
    ask.Bind(wxEVT_TIMER,
             [&](wxTimerEvent&)
             {
                 if (stopped())
                     loop.Exit();
             });
    ask.Start(100);
    loop.Run();
    // Run() does not tell what ended it; asked again, 'stop' wins over readiness.
    return !stopped();
}
