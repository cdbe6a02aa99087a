#ifndef STOP_SIGNAL_PIPE_H
#define STOP_SIGNAL_PIPE_H

// SIGTERM, SIGHUP and SIGINT each written as a byte into a pipe, for as long
// as the object lives, for an event loop or a thread to read: all a signal
// handler may safely do. A signal ignored from the start (nohup) stays
// ignored. One at a time.
class StopSignalPipe
{
public:
    // 'flags' for the pipe's ends, as pipe2 takes them.
    explicit StopSignalPipe(int flags);
    // Puts the signals back as they were, then closes the pipe: its reader
    // sees its end.
    ~StopSignalPipe();
    StopSignalPipe(const StopSignalPipe&) = delete;
    StopSignalPipe& operator=(const StopSignalPipe&) = delete;

    // -1 when there is no pipe: the signals then keep their usual effect.
    int ReadEnd() const { return m_read; }
    // Puts the signals back and closes the write end, so that a reader
    // blocked on the read end returns.
    void Close();

private:
    int m_read = -1;
};

#endif
