#ifndef STOP_SIGNALS_H
#define STOP_SIGNALS_H

#include <functional>

// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) as a
// request to stop, for as long as the object lives, instead of an end at
// whatever instruction they arrive, mid-write perhaps. 'onSignal' then runs
// on the GUI thread from whichever event loop is running (the dialog's, a
// box's, a chooser's, a merge's tick). A signal ignored from the start
// (nohup) stays ignored.
// Windows sends a GUI program none of them.
class StopSignals
{
public:
#ifdef __WINDOWS__
    explicit StopSignals(const std::function<void()>&) {}
#else
    explicit StopSignals(const std::function<void()>& onSignal);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
#endif
};

#endif
