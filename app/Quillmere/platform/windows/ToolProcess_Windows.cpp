// A tool's process on Windows: CreateProcessW, its standard output and error
// through scratch files that this program reads as they grow.
//
// Not wxExecute(): it goes through a hidden window and streams polled when
// the program is idle, and a tool it starts runs on when this program dies
// (here a kill-on-close job ends it).

#include "ToolCommandLine_Windows.h"
#include "ToolProcess.h"

#include <string>
#include <vector>

#include <windows.h>

namespace
{
// A scratch file for the tool's standard error or output, gone when the last
// handle to it closes; its name in 'path'.
HANDLE CreateScratchFile(std::wstring& path)
{
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, dir) || !GetTempFileNameW(dir, L"qmm", 0, name))
        return INVALID_HANDLE_VALUE;
    path = name;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// The tool's standard output or error: a scratch file that this program
// reads as it grows (the output takes its size in the temporary folder
// meanwhile). Not a pipe: Wine carries every write into a pipe through its
// server and wakes the reader for each; msgmerge.exe, writing a few
// kilobytes at a time in the C runtime's text mode, took half as long again
// as when it writes a file. 'client' is the tool's end; 'reader', this
// program's own handle, keeps a read position apart from the tool's.
bool OpenScratchFile(HANDLE& reader, HANDLE& client)
{
    std::wstring path;
    client = CreateScratchFile(path);
    if (client == INVALID_HANDLE_VALUE)
        return false;
    reader = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    return reader != INVALID_HANDLE_VALUE;
}

// Limits what a child inherits to the given handles. Without it, a child gets
// every inheritable handle of this program, and the C runtime's files are
// inheritable: a catalog that a merge beside it has open at that moment would
// stay open in the child for its whole run, and could not be replaced.
class InheritedOnly
{
public:
    InheritedOnly(HANDLE* handles, size_t size)
    {
        SIZE_T bytes = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &bytes);
        m_buffer.resize(bytes);
        const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &bytes))
            return;
        m_list = list;
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, size,
                                       nullptr, nullptr))
            m_usable = false;
    }
    ~InheritedOnly()
    {
        if (m_list)
            DeleteProcThreadAttributeList(m_list);
    }
    InheritedOnly(const InheritedOnly&) = delete;
    InheritedOnly& operator=(const InheritedOnly&) = delete;

    // Null if it could not be made; GetLastError() says why.
    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return m_usable ? m_list : nullptr; }

private:
    std::vector<char> m_buffer;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
    bool m_usable = true;
};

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
    HANDLE errors = INVALID_HANDLE_VALUE; // our readers of its standard error
    HANDLE output = INVALID_HANDLE_VALUE; // and output
    std::vector<char> buffer = std::vector<char>(256 * 1024);
    std::string text;    // a piece of its output with its line ends undone
    bool heldCr = false; // a CR at the end of a piece, not known yet to end a line

    // Programs of the C runtime write their standard output in text mode,
    // each LF as CR LF (msgmerge.exe does). Undone here, so that a tool's
    // output is byte for byte what it writes on other systems: text mode
    // only ever puts a CR before an LF, so dropping the CR of each CR LF
    // gives back exactly what the tool wrote.
    Output TextModeUndone(const char* data, size_t size)
    {
        text.clear();
        for (const char* end = data + size; data < end; ++data)
        {
            if (heldCr && *data != '\n')
                text += '\r';
            heldCr = *data == '\r';
            if (!heldCr)
                text += *data;
        }
        Output out;
        if (!text.empty())
        {
            out.what = Output::Data;
            out.data = text.data();
            out.size = text.size();
        }
        return out;
    }

    ~Handles()
    {
        for (HANDLE* h : {&process, &errors, &output})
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

bool ToolProcess::Start(const wxString& program, const std::vector<wxString>& args,
                        ToolEnd& notStarted)
{
    wxString tool;
    std::wstring commandLine;
    if (!ToolCommandLine(program, args, tool, commandLine, notStarted))
        return false;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    HANDLE client = INVALID_HANDLE_VALUE, errorClient = INVALID_HANDLE_VALUE;
    if (input == INVALID_HANDLE_VALUE || !OpenScratchFile(m->errors, errorClient) ||
        !OpenScratchFile(m->output, client))
    {
        notStarted.code = GetLastError();
        for (HANDLE* h : {&input, &client, &errorClient})
            Close(*h);
        return false;
    }

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = client;
    startup.StartupInfo.hStdError = errorClient;
    // Suspended until it is surely in the job, so that it cannot outlive us.
    bool inJobAlready = false;
    const HANDLE job = KillOnCloseJob(inJobAlready);
    HANDLE inherited[] = {input, client, errorClient};
    InheritedOnly only(inherited, sizeof inherited);
    startup.lpAttributeList = only.List();
    PROCESS_INFORMATION process = {};
    const BOOL started =
        startup.lpAttributeList &&
        CreateProcessW(tool.wc_str(), &commandLine[0], nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &startup.StartupInfo, &process);
    const DWORD startError = GetLastError();
    for (HANDLE* h : {&input, &client, &errorClient})
        Close(*h);
    if (!started)
    {
        const bool notFound =
            startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND;
        notStarted.how = notFound ? ToolEnd::NotFound : ToolEnd::NotStarted;
        notStarted.code = startError;
        notStarted.program = tool;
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
    // Ended before this read: all it wrote is in the file, and an empty
    // read is the end.
    const bool ended = Ended(0);
    DWORD got = 0;
    if (!ReadFile(m->output, m->buffer.data(), DWORD(m->buffer.size()), &got, nullptr))
    {
        out.what = Output::Failed;
        out.error = GetLastError();
    }
    else if (got > 0)
        out = m->TextModeUndone(m->buffer.data(), got);
    else if (ended && m->heldCr)
    {
        // The last byte was a CR of its own.
        m->heldCr = false;
        m->text = "\r";
        out.what = Output::Data;
        out.data = m->text.data();
        out.size = 1;
    }
    else if (ended)
        out.what = Output::End;
    else
        // Nothing tells when a file grows: look again after this while,
        // or as soon as the tool ends.
        Ended(ms);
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

ToolEnd ToolProcess::Finish()
{
    WaitForSingleObject(m->process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(m->process, &status);
    Close(m->process);
    ToolEnd end;
    // Status values from 0xC0000000 up are exceptions, not exit codes.
    end.how = status >= 0xC0000000 ? ToolEnd::Crashed : ToolEnd::Exited;
    end.code = status;
    return end;
}

void ToolProcess::TakeErrors(std::string& into)
{
    DWORD read = 0;
    while (ReadFile(m->errors, m->buffer.data(), DWORD(m->buffer.size()), &read, nullptr) &&
           read > 0)
        into.append(m->buffer.data(), read);
}

std::string ToolText(const char* english)
{
    return english;
}
