#include "StopSignals.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_wakeFd = -1; // the write end of a pipe that the event loop watches

// All a signal handler may safely do: wake the event loop.
void Note(int)
{
    const int savedErrno = errno;
    (void)!write(g_wakeFd, "", 1);
    errno = savedErrno;
}

class Waker : public wxEventLoopSourceHandler
{
public:
    Waker(int fd, const std::function<void()>& onSignal) : m_fd(fd), m_onSignal(onSignal) {}
    void OnReadWaiting() override
    {
        char drained[64];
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

int g_readFd = -1;
std::unique_ptr<Waker> g_waker;
std::unique_ptr<wxEventLoopSource> g_source;
struct sigaction g_before[3];
bool g_caught[3] = {};
} // namespace

StopSignals::StopSignals(const std::function<void()>& onSignal)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their usual effect
    g_readFd = ends[0];
    g_wakeFd = ends[1];
    g_waker = std::make_unique<Waker>(g_readFd, onSignal);
    g_source.reset(wxEventLoopBase::AddSourceForFD(g_readFd, g_waker.get(), wxEVENT_SOURCE_INPUT));

    struct sigaction note = {};
    note.sa_handler = Note;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (int i = 0; i < 3; ++i)
        if (sigaction(kSignals[i], nullptr, &g_before[i]) == 0 && g_before[i].sa_handler != SIG_IGN)
            g_caught[i] = sigaction(kSignals[i], &note, nullptr) == 0;
}

StopSignals::~StopSignals()
{
    for (int i = 0; i < 3; ++i)
        if (g_caught[i])
            sigaction(kSignals[i], &g_before[i], nullptr);
    g_source.reset();
    g_waker.reset();
    if (g_readFd >= 0)
    {
        close(g_readFd);
        close(g_wakeFd);
        g_readFd = g_wakeFd = -1;
    }
}
