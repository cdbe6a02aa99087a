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
wxString OutputError(const wxString& outPath, int err)
{
    return wxString::Format("The output file \"%s\" could not be written: %s.", outPath,
                            wxSysErrorMsgStr(err));
}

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

    char buf[16];
    while (read(exitFd, buf, sizeof buf) != 0 && errno == EINTR)
        ;
}

struct ToolRun
{
    enum Outcome
    {
        NotStarted,
        Exited,
        Signalled
    } outcome = NotStarted;
    int code = 0; // errno, exit status or signal number
};

ToolRun Spawn(const std::vector<std::string>& args, int outFd, int errFd)
{
    ToolRun run;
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
        return run;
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
            run.outcome = ToolRun::Signalled;
            run.code = WTERMSIG(status);
        }
        else
        {
            run.outcome = ToolRun::Exited;
            run.code = WEXITSTATUS(status);
        }
    }
    else
        run.code = spawnErr;
    close(exitPipe[0]);
    return run;
}

std::string ReadErrors(FILE* errFile)
{
    std::string text(64 * 1024, '\0');
    std::rewind(errFile);
    text.resize(std::fread(&text[0], 1, text.size(), errFile));
    return text;
}
} // namespace

bool RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                 wxString& reason)
{
    if (outPath.empty())
    {
        reason = "No output file is chosen.";
        return false;
    }

    int err = 0;
    AtomicFile output;
    if (!output.Create(outPath, err))
    {
        reason = OutputError(outPath, err);
        return false;
    }

    std::unique_ptr<FILE, int (*)(FILE*)> errFile(std::tmpfile(), &std::fclose);
    if (!errFile)
    {
        reason = "msgmerge could not be started: " + wxSysErrorMsgStr(errno) + ".";
        return false;
    }
    fcntl(fileno(errFile.get()), F_SETFD, FD_CLOEXEC);

    // "--" keeps a catalog whose name starts with "-" from being read as an option.
    const ToolRun run = Spawn({"msgmerge", "--no-fuzzy-matching", "--",
                               std::string(oldPath.fn_str()), std::string(newPath.fn_str())},
                              output.NativeHandle(), fileno(errFile.get()));
    switch (run.outcome)
    {
    case ToolRun::NotStarted:
        reason = run.code == ENOENT
                     ? wxString("msgmerge could not be found. Please install GNU gettext and "
                                "make sure msgmerge is on the search path (PATH).")
                     : "msgmerge could not be started: " + wxSysErrorMsgStr(run.code) + ".";
        return false;
    case ToolRun::Signalled:
        reason = wxString::Format("msgmerge was stopped by signal %d (%s).", run.code,
                                  strsignal(run.code));
        return false;
    case ToolRun::Exited:
        if (run.code != 0)
        {
            reason = ToolErrorsForUser(ReadErrors(errFile.get()));
            if (reason.empty())
                reason = wxString::Format("msgmerge ended with exit status %d.", run.code);
            return false;
        }
        break;
    }

    if (!output.Commit(err))
    {
        reason = OutputError(outPath, err);
        return false;
    }
    return true;
}
