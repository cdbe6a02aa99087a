// A tool's process on POSIX systems: a child whose standard output is a pipe
// that this program reads.
//
// Not wxExecute(): it hands the output over through streams polled when the
// program is idle, and a tool it starts runs on when this program dies (here
// the kernel ends it: PR_SET_PDEATHSIG).

#include "ToolProcess.h"

#include <cerrno>
#include <csignal>
#include <libintl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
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

// A script's interpreter that is not there (so that a script fails as if it
// were missing itself): its path from the script's first line, else empty.
std::string MissingInterpreter(const std::string& program, int error)
{
    if (error != ENOENT)
        return std::string();
    char head[256] = {};
    if (FILE* file = std::fopen(program.c_str(), "rb"))
    {
        (void)!std::fread(head, 1, sizeof head - 1, file);
        std::fclose(file);
    }
    const std::string line(head, std::strcspn(head, "\n"));
    if (line.compare(0, 2, "#!") != 0)
        return std::string();
    const size_t from = line.find_first_not_of(" \t", 2);
    return from == std::string::npos ? ""
                                     : line.substr(from, line.find_first_of(" \t", from) - from);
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
    void CloseReadEnd() { CloseEnd(0); }
    void CloseWriteEnd() { CloseEnd(1); }

private:
    void CloseEnd(int end)
    {
        close(m_ends[end]);
        m_ends[end] = -1;
    }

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
    // A process group of its own: a terminal's Ctrl+C or hang-up goes to this
    // program, which stops the merge as Cancel does, and not to the tool,
    // whose end it would take for a failure.
    setpgid(0, 0);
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

// Whether the child reported that no candidate could be started; the report
// pipe's end of file says that one was.
bool ExecFailed(int reportFd, ExecFailure& failure)
{
    ssize_t got;
    while ((got = read(reportFd, &failure, sizeof failure)) < 0 && errno == EINTR)
        ;
    return got == sizeof failure;
}

std::vector<char*> Pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const std::string& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the child with every signal blocked: it shares our memory, and no
// handler of ours may run in it before it has put the signals back as they
// were.
pid_t Fork(const std::vector<std::string>& candidates, const std::vector<std::string>& args,
           int inFd, int outFd, int errFd, int aliveFd, int reportFd)
{
    std::vector<char*> programs = Pointers(candidates), argv = Pointers(args);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t parent = getpid();
    const pid_t pid = vfork();
    if (pid == 0)
        ExecChild(programs.data(), argv.data(), parent, inFd, outFd, errFd, aliveFd, reportFd);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return pid;
}
} // namespace

struct ToolProcess::Handles
{
    pid_t pid = -1;
    // output, errors: the tool's standard output and error; alive: held by
    // the tool until it ends. Its errors are read as they come, not kept in
    // a file: the merge needs no room in /tmp.
    Pipe output, errors, alive;
    std::string errorText; // what it wrote to its standard error, not taken yet
    std::vector<char> buffer = std::vector<char>(64 * 1024);

    // Takes in what the tool has written to its standard error, without
    // waiting for more.
    void ReadErrors()
    {
        ssize_t n = -1;
        while (errors.ReadEnd() >= 0 &&
               ((n = read(errors.ReadEnd(), buffer.data(), buffer.size())) > 0 ||
                (n < 0 && errno == EINTR)))
        {
            if (n > 0)
                errorText.append(buffer.data(), size_t(n));
        }
        if (errors.ReadEnd() >= 0 && n == 0)
            errors.CloseReadEnd(); // its end
    }

    // Waits at most 'ms' for 'fd' to be readable, reading the tool's
    // standard error meanwhile, so that a tool with much to say never waits
    // for us to read it.
    bool WaitFor(int fd, int ms)
    {
        pollfd ready[2] = {{fd, POLLIN, 0}, {errors.ReadEnd(), POLLIN, 0}};
        if (poll(ready, 2, ms) <= 0)
            return false;
        if (ready[1].revents)
            ReadErrors();
        return ready[0].revents != 0;
    }
};

ToolProcess::ToolProcess() : m(new Handles) {}

ToolProcess::~ToolProcess()
{
    if (m->pid > 0)
    {
        kill(m->pid, SIGKILL);
        waitpid(m->pid, nullptr, 0);
    }
}

bool ToolProcess::Start(const wxString& program, const std::vector<wxString>& args,
                        ToolEnd& notStarted)
{
    std::vector<std::string> argv = {std::string(program.fn_str())};
    for (const wxString& arg : args)
        argv.push_back(std::string(arg.fn_str()));
    const std::vector<std::string> candidates = FindOnPath(argv[0]);
    if (candidates.empty())
    {
        notStarted.how = ToolEnd::NotFound;
        return false;
    }

    // report: the child's exec error, if any.
    Pipe report;
    const int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (inFd < 0 || !m->output.Open() || !m->errors.Open() || !m->alive.Open() || !report.Open())
    {
        notStarted.code = errno;
        if (inFd >= 0)
            close(inFd);
        return false;
    }
    m->pid = Fork(candidates, argv, inFd, m->output.WriteEnd(), m->errors.WriteEnd(),
                  m->alive.WriteEnd(), report.WriteEnd());
    notStarted.code = errno;
    close(inFd);
    m->output.CloseWriteEnd();
    m->errors.CloseWriteEnd();
    m->alive.CloseWriteEnd();
    report.CloseWriteEnd();
    if (m->pid < 0)
        return false;

    ExecFailure failure;
    if (ExecFailed(report.ReadEnd(), failure))
    {
        waitpid(m->pid, nullptr, 0);
        m->pid = -1;
        notStarted.code = failure.error;
        if (failure.candidate >= 0)
        {
            const std::string& file = candidates[failure.candidate];
            notStarted.program = wxString(file.c_str(), wxConvFile);
            notStarted.interpreter =
                wxString(MissingInterpreter(file, failure.error).c_str(), wxConvFile);
        }
        return false;
    }
    fcntl(m->output.ReadEnd(), F_SETFL, O_NONBLOCK);
    fcntl(m->errors.ReadEnd(), F_SETFL, O_NONBLOCK);
    return true;
}

ToolProcess::Output ToolProcess::Read(int ms)
{
    Output out;
    if (!m->WaitFor(m->output.ReadEnd(), ms))
        return out;
    const ssize_t n = read(m->output.ReadEnd(), m->buffer.data(), m->buffer.size());
    if (n > 0)
    {
        out.what = Output::Data;
        out.data = m->buffer.data();
        out.size = size_t(n);
    }
    else if (n == 0)
        out.what = Output::End;
    else if (errno != EINTR && errno != EAGAIN)
    {
        out.what = Output::Failed;
        out.error = unsigned(errno);
    }
    return out;
}

bool ToolProcess::Ended(int ms)
{
    // The end of the alive pipe: the tool has closed it by ending.
    return m->WaitFor(m->alive.ReadEnd(), ms);
}

void ToolProcess::Kill()
{
    kill(m->pid, SIGKILL);
}

ToolEnd ToolProcess::Finish()
{
    int status = 0;
    while (waitpid(m->pid, &status, 0) < 0 && errno == EINTR)
        ;
    m->pid = -1;
    // What it wrote last; a process it left behind may hold the pipe open,
    // and is not waited for.
    m->ReadErrors();
    ToolEnd end;
    if (WIFSIGNALED(status))
    {
        end.how = ToolEnd::Signalled;
        end.code = WTERMSIG(status);
        end.signalName = strsignal(WTERMSIG(status));
    }
    else
    {
        end.how = ToolEnd::Exited;
        end.code = WEXITSTATUS(status);
    }
    return end;
}

void ToolProcess::TakeErrors(std::string& into)
{
    into += m->errorText;
    m->errorText.clear();
}

std::string ToolText(const char* english)
{
    return dgettext("gettext-tools", english);
}
