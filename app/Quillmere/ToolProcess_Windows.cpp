// A tool's process on Windows: CreateProcessW, its standard output through a
// pipe that this program reads.
//
// Not wxExecute(): it goes through a hidden window and streams polled when
// the program is idle, and a tool it starts runs on when this program dies
// (here a kill-on-close job ends it).

#include "Platform.h"
#include "ToolCommandLine_Windows.h"
#include "ToolProcess.h"
#include "ToolRunner.h"

#include <wx/intl.h>

#include <string>
#include <vector>

#include <windows.h>

namespace
{
// A scratch file for the tool's standard error, gone when closed.
HANDLE CreateErrorsFile()
{
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, dir) || !GetTempFileNameW(dir, L"qmm", 0, name))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// The tool's standard output: a pipe that this program reads with
// overlapped I/O, so that a read can wait for a while and go on later. An
// anonymous pipe cannot do overlapped I/O; a named one, used only here, can.
// 'client' is the tool's end.
bool OpenOutputPipe(HANDLE& server, HANDLE& client)
{
    static LONG serial = 0;
    const std::wstring name = wxString::Format("\\\\.\\pipe\\quillmere-%lu-%ld",
                                               GetCurrentProcessId(), InterlockedIncrement(&serial))
                                  .ToStdWstring();
    server = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    return client != INVALID_HANDLE_VALUE;
}

void Close(HANDLE& handle)
{
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

// The job a tool runs in: it ends its processes when its last handle
// closes, as it does when this program ends in any way. This program joins
// it too, so that a child is in it from its first instruction; assigning the
// child after CreateProcess would leave it outside should this program die in
// between. The handle stays open for the program's life: closing it would end
// the program itself.
HANDLE KillOnCloseJob(bool& joined)
{
    static bool s_joined = false;
    static const HANDLE s_job = []
    {
        const HANDLE job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (job &&
            SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
            s_joined = AssignProcessToJobObject(job, GetCurrentProcess()) != FALSE;
        return job;
    }();
    joined = s_joined;
    return s_job;
}
} // namespace

struct ToolProcess::Handles
{
    HANDLE process = INVALID_HANDLE_VALUE;
    HANDLE errors = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE; // our end of its standard output
    OVERLAPPED io = {};
    bool reading = false; // a read into 'buffer' is under way
    std::vector<char> buffer = std::vector<char>(64 * 1024);

    ~Handles()
    {
        if (reading)
        {
            DWORD got;
            CancelIo(output);
            GetOverlappedResult(output, &io, &got, TRUE);
        }
        for (HANDLE* h : {&process, &errors, &output, &io.hEvent})
            Close(*h);
    }
};

ToolProcess::ToolProcess() : m(new Handles) {}

ToolProcess::~ToolProcess()
{
    if (m->process != INVALID_HANDLE_VALUE)
    {
        TerminateProcess(m->process, 1);
        WaitForSingleObject(m->process, INFINITE);
    }
}

bool ToolProcess::Start(const wxString& program, const std::vector<wxString>& args, ToolRun& run)
{
    wxString tool;
    std::wstring commandLine;
    if (!ToolCommandLine(program, args, tool, commandLine, run))
        return false;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    HANDLE client = INVALID_HANDLE_VALUE;
    m->errors = CreateErrorsFile();
    m->io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m->errors == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE || !m->io.hEvent ||
        !OpenOutputPipe(m->output, client))
    {
        run.code = int(GetLastError());
        Close(input);
        Close(client);
        return false;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = client;
    startup.hStdError = m->errors;
    PROCESS_INFORMATION process = {};
    // Suspended until it is surely in the job, so that it cannot outlive us.
    bool inJobAlready = false;
    const HANDLE job = KillOnCloseJob(inJobAlready);
    const BOOL started =
        CreateProcessW(tool.wc_str(), &commandLine[0], nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    const DWORD startError = GetLastError();
    Close(input);
    Close(client);
    if (!started)
    {
        run.code = int(startError);
        run.notFound = startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (job && !inJobAlready)
        AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    m->process = process.hProcess;
    return true;
}

ToolProcess::Output ToolProcess::Read(int ms)
{
    Output out;
    auto failedOrEnded = [&out]
    {
        const DWORD error = GetLastError();
        out.what = error == ERROR_BROKEN_PIPE ? Output::End : Output::Failed;
        if (out.what == Output::Failed)
            out.reason = SystemErrorText(error);
        return out;
    };
    if (!m->reading)
    {
        if (!ReadFile(m->output, m->buffer.data(), DWORD(m->buffer.size()), nullptr, &m->io) &&
            GetLastError() != ERROR_IO_PENDING)
            return failedOrEnded();
        m->reading = true;
    }
    if (WaitForSingleObject(m->io.hEvent, DWORD(ms)) != WAIT_OBJECT_0)
        return out;
    m->reading = false;
    DWORD got = 0;
    if (!GetOverlappedResult(m->output, &m->io, &got, FALSE))
        return failedOrEnded();
    out.what = Output::Data;
    out.data = m->buffer.data();
    out.size = got;
    return out;
}

bool ToolProcess::Ended(int ms)
{
    return WaitForSingleObject(m->process, DWORD(ms)) == WAIT_OBJECT_0;
}

void ToolProcess::Kill()
{
    TerminateProcess(m->process, 1);
}

void ToolProcess::Finish(ToolRun& run)
{
    WaitForSingleObject(m->process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(m->process, &status);
    Close(m->process);
    // Status values from 0xC0000000 up are exceptions, not exit codes.
    if (status >= 0xC0000000)
    {
        run.outcome = ToolRun::Abnormal;
        // TRANSLATORS: follows "msgmerge was"; a Windows exception code.
        run.abnormal = wxString::Format(_("stopped by exception 0x%08lX"), status);
    }
    else
    {
        run.outcome = ToolRun::Exited;
        run.code = int(status);
    }

    // Not into 'buffer': a read stopped early may still be under way there.
    std::vector<char> buffer(64 * 1024);
    DWORD read = 0;
    SetFilePointer(m->errors, 0, nullptr, FILE_BEGIN);
    while (ReadFile(m->errors, buffer.data(), DWORD(buffer.size()), &read, nullptr) && read > 0)
        run.errors.Feed(buffer.data(), read);
}

unsigned long long ToolProcess::ErrorBytes() const
{
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(m->errors, &size))
        return 0;
    return static_cast<unsigned long long>(size.QuadPart);
}
