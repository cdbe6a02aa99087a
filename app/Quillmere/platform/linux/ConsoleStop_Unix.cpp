/*
 * Runs the callback on a thread of its own, once for each signal byte read from the pipe. Pipe and
 * thread sit at file scope, so one object may live at a time.
 */
#include "ConsoleStop.h"
#include "StopSignalPipe.h"

#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
std::unique_ptr<StopSignalPipe> g_pipe;
std::thread g_stopping;
} // namespace

ConsoleStop::ConsoleStop(const std::function<void()>& onStop)
{
    g_pipe = std::make_unique<StopSignalPipe>(O_CLOEXEC);
    const int readEnd = g_pipe->ReadEnd();
    if (readEnd < 0)
        return;
    // A byte for each signal; the pipe's end when this object goes.
    g_stopping = std::thread(
        [onStop, readEnd]
        {
            char byte;
            ssize_t got;
            while ((got = read(readEnd, &byte, 1)) != 0)
                if (got == 1)
                    onStop();
                else if (errno != EINTR)
                    break;
        });
}

ConsoleStop::~ConsoleStop()
{
    // Closing the write end makes a blocked read return 0, so the join can finish; the read end
    // must stay open until then.
    g_pipe->Close();
    if (g_stopping.joinable())
        g_stopping.join();
    g_pipe.reset();
}
