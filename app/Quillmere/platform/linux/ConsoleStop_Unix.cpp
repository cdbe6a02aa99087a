#include "ConsoleStop.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_wakeFd = -1; // the write end of a pipe the stopping thread reads
int g_readFd = -1;
std::thread g_stopping;
struct sigaction g_before[3];
bool g_caught[3] = {};

// All a signal handler may safely do: wake the thread that stops.
void Note(int)
{
    const int savedErrno = errno;
    (void)!write(g_wakeFd, "", 1);
    errno = savedErrno;
}
} // namespace

ConsoleStop::ConsoleStop(const std::function<void()>& onStop)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return; // the signals keep their usual effect
    g_readFd = ends[0];
    g_wakeFd = ends[1];
    // A byte for each signal; the end of the pipe when this object goes.
    g_stopping = std::thread(
        [onStop]
        {
            char byte;
            ssize_t got;
            while ((got = read(g_readFd, &byte, 1)) != 0)
                if (got == 1)
                    onStop();
                else if (errno != EINTR)
                    break;
        });
    struct sigaction note = {};
    note.sa_handler = Note;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (int i = 0; i < 3; ++i)
        if (sigaction(kSignals[i], nullptr, &g_before[i]) == 0 && g_before[i].sa_handler != SIG_IGN)
            g_caught[i] = sigaction(kSignals[i], &note, nullptr) == 0;
}

ConsoleStop::~ConsoleStop()
{
    if (g_readFd < 0)
        return;
    for (int i = 0; i < 3; ++i)
        if (g_caught[i])
            sigaction(kSignals[i], &g_before[i], nullptr);
    close(g_wakeFd);
    g_stopping.join();
    close(g_readFd);
    g_readFd = g_wakeFd = -1;
}
