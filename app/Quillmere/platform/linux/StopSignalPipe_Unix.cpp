/*
 * Routes the stop signals to a handler that writes a byte into a pipe. A handler gets no object
 * pointer, so the write end and the saved actions are kept at file scope.
 */
#include "StopSignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_wakeFd = -1; // the write end
struct sigaction g_before[3];
bool g_caught[3] = {};

void Note(int)
{
    // The write may change errno under the code that the signal interrupted.
    const int savedErrno = errno;
    (void)!write(g_wakeFd, "", 1);
    errno = savedErrno;
}
} // namespace

StopSignalPipe::StopSignalPipe(int flags)
{
    int ends[2];
    if (pipe2(ends, flags) != 0)
        return;
    m_read = ends[0];
    g_wakeFd = ends[1];
    struct sigaction note = {};
    note.sa_handler = Note;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (int i = 0; i < 3; ++i)
        if (sigaction(kSignals[i], nullptr, &g_before[i]) == 0 && g_before[i].sa_handler != SIG_IGN)
            g_caught[i] = sigaction(kSignals[i], &note, nullptr) == 0;
}

void StopSignalPipe::Close()
{
    // Handlers go back before the write end closes, so that Note never writes to a closed or
    // reused descriptor. A second call finds nothing left to undo.
    for (int i = 0; i < 3; ++i)
        if (g_caught[i])
            sigaction(kSignals[i], &g_before[i], nullptr);
    for (bool& caught : g_caught)
        caught = false;
    if (g_wakeFd >= 0)
        close(g_wakeFd);
    g_wakeFd = -1;
}

StopSignalPipe::~StopSignalPipe()
{
    Close();
    if (m_read >= 0)
        close(m_read);
}
