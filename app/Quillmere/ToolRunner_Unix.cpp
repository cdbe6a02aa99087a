// Running a tool on POSIX systems: a child process whose standard output is a
// pipe that this program reads and hands to the sink.
//
// Not wxExecute(): it hands the output over through streams polled when the
// program is idle, and a tool it starts runs on when this program dies (here
// the kernel ends it: PR_SET_PDEATHSIG).

#include "Platform.h"
#include "ToolRunner.h"
#include "WaitReady_Unix.h"

#include <wx/intl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Moves the tool's standard output into the sink until it ends (true), the
// sink refuses a piece or reading fails (false, with the reason), or 'stop'
// says to stop (false).
bool PumpOutput(int fd, ToolSink& sink, const std::function<bool()>& stop, wxString& reason)
{
    std::vector<char> buffer(64 * 1024);
    for (int chunks = 1;; ++chunks)
    {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0 && !sink.Write(buffer.data(), n, reason))
            return false;
        if (n == 0)
            return true;
        if (n < 0 && errno != EINTR && errno != EAGAIN)
        {
            reason = SystemErrorText(errno);
            return false;
        }
        // Back to the event loop when there is nothing to read, and now and
        // then even when the tool is fast.
        if ((n < 0 && errno == EAGAIN) || chunks % 16 == 0)
            if (!WaitReady(fd, POLLIN, stop))
                return false;
    }
}

// Every file of that name along the search path, in order: the candidates a
// shell tries, going on past one that cannot be executed. Looked up before
// forking, so that the child does nothing but set up its descriptors and exec.
std::vector<std::string> FindOnPath(const std::string& name)
{
    std::vector<std::string> found;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/bin:/usr/bin";
    for (size_t start = 0; start <= dirs.size();)
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            found.push_back(candidate);
        start = end + 1;
    }
    return found;
}

// Why a program that exists could not be started, in the user's terms: a
// script whose interpreter is missing fails as if the script itself were.
wxString StartError(const std::string& program, int code)
{
    wxString why = SystemErrorText(code);
    if (code == ENOENT)
    {
        char head[256] = {};
        if (FILE* file = std::fopen(program.c_str(), "rb"))
        {
            (void)!std::fread(head, 1, sizeof head - 1, file);
            std::fclose(file);
        }
        const std::string line(head, std::strcspn(head, "\n"));
        if (line.compare(0, 2, "#!") == 0)
        {
            const size_t from = line.find_first_not_of(" \t", 2);
            const std::string interpreter =
                from == std::string::npos
                    ? ""
                    : line.substr(from, line.find_first_of(" \t", from) - from);
            // TRANSLATORS: %s is a program's path; follows "msgmerge could
            // not be started: <path>:".
            why = wxString::Format(_("its interpreter \"%s\" was not found"),
                                   wxString(interpreter.c_str(), wxConvFile));
        }
    }
    return wxString::Format("\"%s\": %s", wxString(program.c_str(), wxConvFile), why);
}

// Both ends are closed when it goes out of scope.
class Pipe
{
public:
    ~Pipe()
    {
        for (int fd : m_ends)
            if (fd >= 0)
                close(fd);
    }
    bool Open() { return pipe2(m_ends, O_CLOEXEC) == 0; }
    int ReadEnd() const { return m_ends[0]; }
    int WriteEnd() const { return m_ends[1]; }
    void CloseWriteEnd()
    {
        close(m_ends[1]);
        m_ends[1] = -1;
    }

private:
    int m_ends[2] = {-1, -1};
};

// What the child reports when no candidate could be started: the first
// one's error, as a shell would report it.
struct ExecFailure
{
    int error;
    int candidate;
};

// Whether a shell's command search goes on to the next candidate.
bool TryNextCandidate(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ENOEXEC ||
           error == ESTALE || error == ENODEV || error == ETIMEDOUT;
}

// In the child between vfork and exec, which shares our memory: system calls
// only, nothing that allocates, and no return.
[[noreturn]] void ExecChild(char* const programs[], char* const argv[], pid_t parent, int inFd,
                            int outFd, int errFd, int exitFd, int reportFd)
{
    // If this program dies, the merge dies with it rather than run on unseen.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(127);
    // The tool's signals as they were when this program started: caught ones
    // back to their default (exec would do that, but one may arrive before
    // it), ignored ones ignored.
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
    {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    ExecFailure failure = {0, -1};
    if (dup2(inFd, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
        dup2(errFd, STDERR_FILENO) < 0 || fcntl(exitFd, F_SETFD, 0) != 0)
        failure.error = errno;
    else
        for (int i = 0; programs[i]; ++i)
        {
            execv(programs[i], argv);
            if (failure.candidate < 0)
                failure = {errno, i};
            if (!TryNextCandidate(errno))
                break;
        }
    (void)!write(reportFd, &failure, sizeof failure);
    _exit(127);
}

void Spawn(const std::vector<std::string>& args, ToolSink& sink, int errFd, ToolProgress& progress,
           ToolRun& run)
{
    const std::vector<std::string> candidates = FindOnPath(args[0]);
    if (candidates.empty())
    {
        run.code = ENOENT;
        run.notFound = true;
        return;
    }
    std::vector<char*> programs;
    for (const std::string& c : candidates)
        programs.push_back(const_cast<char*>(c.c_str()));
    programs.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // output: the catalog; alive: held by the child until it ends, so that end
    // of file wakes the event loop without polling; report: an exec error.
    Pipe output, alive, report;
    const int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (inFd < 0 || !output.Open() || !alive.Open() || !report.Open())
    {
        run.code = errno;
        if (inFd >= 0)
            close(inFd);
        return;
    }

    // No signal handler of ours may run in the child, which shares our
    // memory, before it has put the signals back as they were.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t parent = getpid();
    const pid_t pid = vfork();
    if (pid == 0)
        ExecChild(programs.data(), argv.data(), parent, inFd, output.WriteEnd(), errFd,
                  alive.WriteEnd(), report.WriteEnd());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(inFd);
    output.CloseWriteEnd();
    alive.CloseWriteEnd();
    report.CloseWriteEnd();
    if (pid < 0)
    {
        run.code = errno;
        return;
    }

    ExecFailure failure;
    ssize_t got;
    while ((got = read(report.ReadEnd(), &failure, sizeof failure)) < 0 && errno == EINTR)
        ;
    if (got == sizeof failure)
    {
        waitpid(pid, nullptr, 0);
        run.code = failure.error;
        if (failure.candidate >= 0)
            run.abnormal = StartError(candidates[failure.candidate], failure.error);
        return;
    }

    // Asked ten times a second while it runs: how far it got, and whether
    // the user wants it stopped.
    auto stop = [&progress, errFd]
    {
        struct stat st;
        if (fstat(errFd, &st) == 0)
            progress.errorBytes = static_cast<unsigned long long>(st.st_size);
        return progress.stopRequested;
    };
    progress.running = true;
    fcntl(output.ReadEnd(), F_SETFL, O_NONBLOCK);
    wxString lost;
    // Stopped, or nothing more of its output can be kept: do not let it run on.
    if (!PumpOutput(output.ReadEnd(), sink, stop, lost) ||
        !WaitReady(alive.ReadEnd(), POLLIN, stop))
    {
        kill(pid, SIGKILL);
        WaitReady(alive.ReadEnd(), POLLIN, nullptr);
    }
    progress.running = false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        ;
    if (progress.stopRequested)
        run.outcome = ToolRun::Stopped;
    else if (!lost.empty())
    {
        run.outcome = ToolRun::OutputLost;
        run.abnormal = lost;
    }
    else if (WIFSIGNALED(status))
    {
        run.outcome = ToolRun::Abnormal;
        // TRANSLATORS: follows "msgmerge was"; the signal's number and name.
        run.abnormal = wxString::Format(_("stopped by signal %d (%s)"), WTERMSIG(status),
                                        strsignal(WTERMSIG(status)));
    }
    else
    {
        run.outcome = ToolRun::Exited;
        run.code = WEXITSTATUS(status);
    }
}

void ReadErrors(FILE* errFile, ToolErrors& errors)
{
    std::vector<char> buffer(64 * 1024);
    std::rewind(errFile);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), errFile)) > 0)
        errors.Feed(buffer.data(), n);
}
} // namespace

ToolRun RunTool(const wxString& program, const std::vector<wxString>& args, ToolSink& sink,
                ToolProgress& progress)
{
    ToolRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> errFile(std::tmpfile(), &std::fclose);
    if (!errFile)
    {
        run.code = errno;
        return run;
    }
    fcntl(fileno(errFile.get()), F_SETFD, FD_CLOEXEC);

    std::vector<std::string> argv = {std::string(program.fn_str())};
    for (const wxString& arg : args)
        argv.push_back(std::string(arg.fn_str()));
    Spawn(argv, sink, fileno(errFile.get()), progress, run);
    if (run.outcome != ToolRun::NotStarted)
        ReadErrors(errFile.get(), run.errors);
    return run;
}
