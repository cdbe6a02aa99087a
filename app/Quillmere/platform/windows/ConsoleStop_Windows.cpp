#include "ConsoleStop.h"

#include <windows.h>

#include <atomic>

namespace
{
std::function<void()> g_onStop;
std::atomic<bool> g_ended{false};

// Windows calls it on a thread of its own. A closed console window ends the
// process as soon as this returns: it waits for the stopped work to end first
// (Windows allows some seconds).
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    g_onStop();
    while (event == CTRL_CLOSE_EVENT && !g_ended)
        Sleep(50);
    return TRUE;
}
} // namespace

ConsoleStop::ConsoleStop(const std::function<void()>& onStop)
{
    g_onStop = onStop;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

ConsoleStop::~ConsoleStop()
{
    g_ended = true;
}
