#ifndef WAIT_READY_UNIX_H
#define WAIT_READY_UNIX_H

#include <functional>

// Runs the event loop, so that the windows stay painted and the user can ask
// to stop, until descriptor 'fd' is ready for 'events' (POLLIN, POLLOUT), or
// until 'stop' (asked ten times a second; may be empty) says to stop. False:
// stopped.
bool WaitReady(int fd, short events, const std::function<bool()>& stop);

#endif
