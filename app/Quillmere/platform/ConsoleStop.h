#ifndef CONSOLE_STOP_H
#define CONSOLE_STOP_H

#include <functional>

// For a command run from a terminal or a script: Ctrl+C, SIGTERM and SIGHUP
// (Ctrl+C, Ctrl+Break and a closed console window on Windows) as a request
// to stop, for as long as the object lives. 'onStop' runs on a thread of its
// own, once per signal. A signal ignored from the start (nohup) stays
// ignored.
class ConsoleStop
{
public:
    explicit ConsoleStop(const std::function<void()>& onStop);
    // Once the stopped work has ended: a closed console window waits for it.
    ~ConsoleStop();
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;
};

#endif
