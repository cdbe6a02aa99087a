/*
 * Brings stop signals into the GUI event loop: the pipe's read end is registered as an event
 * source, and Waker runs the callback when it becomes readable.
 */
#include "StopSignals.h"
#include "StopSignalPipe.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
// Drains the pipe and stops, on the GUI thread.
class Waker : public wxEventLoopSourceHandler
{
public:
    Waker(int fd, const std::function<void()>& onSignal) : m_fd(fd), m_onSignal(onSignal) {}
    void OnReadWaiting() override
    {
        char drained[64];
        // The read end is non-blocking, so read returns -1 once the pipe is empty; three signals
        // waiting together give one callback.
        while (read(m_fd, drained, sizeof drained) > 0)
            ;
        m_onSignal();
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    int m_fd;
    std::function<void()> m_onSignal;
};

std::unique_ptr<StopSignalPipe> g_pipe;
std::unique_ptr<Waker> g_waker;
std::unique_ptr<wxEventLoopSource> g_source;
} // namespace

StopSignals::StopSignals(const std::function<void()>& onSignal)
{
    g_pipe = std::make_unique<StopSignalPipe>(O_CLOEXEC | O_NONBLOCK);
    if (g_pipe->ReadEnd() < 0)
        return;
    g_waker = std::make_unique<Waker>(g_pipe->ReadEnd(), onSignal);
    g_source.reset(
        wxEventLoopBase::AddSourceForFD(g_pipe->ReadEnd(), g_waker.get(), wxEVENT_SOURCE_INPUT));
}

StopSignals::~StopSignals()
{
    g_pipe->Close();
    // The source goes before the waker it calls, and the pipe last, since both use its descriptor.
    g_source.reset();
    g_waker.reset();
    g_pipe.reset();
}
