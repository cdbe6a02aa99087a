// Running msgmerge on POSIX systems: posix_spawnp with its standard output
// sent straight into a temporary file, so that the catalog never passes
// through this program's memory.

#include "MergeTool.h"
#include "AtomicFile.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Ends a nested event loop when the child's end of the exit pipe closes.
class ExitWatcher : public wxEventLoopSourceHandler
{
public:
    explicit ExitWatcher(wxEventLoopBase& loop) : m_loop(loop) {}
    void OnReadWaiting() override { m_loop.Exit(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { m_loop.Exit(); }

private:
    wxEventLoopBase& m_loop;
};

// Waits until 'exitFd' reports end of file, keeping the program's windows
// painted but closed to input, on this thread.
void WaitForExit(int exitFd)
{
    wxWindowDisabler noInput;
    wxBusyCursor busy;
    wxGUIEventLoop loop;
    ExitWatcher watcher(loop);
    std::unique_ptr<wxEventLoopSource> source(
        loop.AddSourceForFD(exitFd, &watcher, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
    if (source)
        loop.Run();

    // Read to end of file: a no-op after the loop, and the whole wait should
    // the event loop ever refuse the source.
    char buf[16];
    ssize_t n;
    do
        n = read(exitFd, buf, sizeof buf);
    while (n > 0 || (n < 0 && errno == EINTR));
}

void Spawn(const std::vector<std::string>& args, int outFd, int errFd, ToolRun& run)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child holds the write end until it ends; then the read end sees end
    // of file, which wakes the event loop without polling.
    int exitPipe[2];
    if (pipe2(exitPipe, O_CLOEXEC) != 0)
    {
        run.code = errno;
        return;
    }
    fcntl(exitPipe[1], F_SETFD, 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);

    pid_t pid = -1;
    const int spawnErr = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(exitPipe[1]);

    if (spawnErr == 0)
    {
        WaitForExit(exitPipe[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            ;
        if (WIFSIGNALED(status))
        {
            run.outcome = ToolRun::Abnormal;
            run.abnormal = wxString::Format("stopped by signal %d (%s)", WTERMSIG(status),
                                            strsignal(WTERMSIG(status)));
        }
        else
        {
            run.outcome = ToolRun::Exited;
            run.code = WEXITSTATUS(status);
        }
    }
    else
    {
        run.code = spawnErr;
        run.notFound = spawnErr == ENOENT;
    }
    close(exitPipe[0]);
}

std::string ReadErrors(FILE* errFile)
{
    std::string text(64 * 1024, '\0');
    std::rewind(errFile);
    text.resize(std::fread(&text[0], 1, text.size(), errFile));
    return text;
}
} // namespace

ToolRun RunTool(const std::vector<wxString>& args, AtomicFile& out)
{
    ToolRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> errFile(std::tmpfile(), &std::fclose);
    if (!errFile)
    {
        run.code = errno;
        return run;
    }
    fcntl(fileno(errFile.get()), F_SETFD, FD_CLOEXEC);

    std::vector<std::string> argv = {"msgmerge"};
    for (const wxString& arg : args)
        argv.push_back(std::string(arg.fn_str()));
    Spawn(argv, out.NativeHandle(), fileno(errFile.get()), run);
    if (run.outcome != ToolRun::NotStarted)
        run.errors = ReadErrors(errFile.get());
    return run;
}
