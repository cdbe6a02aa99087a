// Running a tool on Windows: CreateProcessW with a command line quoted by the
// C runtime's rules, standard output through a pipe handed to the sink.
//
// Not wxExecute(): it goes through a hidden window and streams polled when
// the program is idle, and a tool it starts runs on when this program dies
// (here a kill-on-close job ends it).

#include "Platform.h"
#include "ToolRunner.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

namespace
{
// Quotes one argument so that the C runtime of the child splits it back out
// exactly: backslashes are doubled only where a quote follows them.
std::wstring Quote(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// Where the tool is: beside this program, then along the PATH, never in the
// current folder, where CreateProcess would look first (a Downloads folder,
// a shortcut's "Start in" may hold any msgmerge.exe). Empty: not found.
wxString FindTool(const wxString& program)
{
    const wxString name = program + ".exe";
    std::vector<wxString> dirs = {GetAppDir()};
    wxString path;
    if (wxGetEnv("PATH", &path))
        for (wxString dir : wxSplit(path, ';', '\0'))
        {
            dir.Replace("\"", "");
            // An empty or relative entry would name the current folder again.
            if (wxIsAbsolutePath(dir))
                dirs.push_back(dir);
        }
    for (wxString dir : dirs)
    {
        if (!dir.EndsWith("\\") && !dir.EndsWith("/"))
            dir += "\\";
        if (wxFileName::FileExists(dir + name))
            return dir + name;
    }
    return wxString();
}

// Whether the tool reads its command line as UTF-8, as the msgmerge.exe that
// comes with this program does (its manifest sets the UTF-8 code page).
// Otherwise Windows hands it the arguments in the system's ANSI code page.
bool ReadsUtf8(const wxString& tool)
{
    if (GetACP() == CP_UTF8)
        return true;
    // Windows before 10 version 1903 ignores that setting.
    int major = 0, minor = 0, build = 0;
    wxGetOsVersion(&major, &minor, &build);
    if (major < 10 || (major == 10 && build < 18362))
        return false;
    const HMODULE image = LoadLibraryExW(tool.wc_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image)
        return false;
    bool utf8 = false;
    if (const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
        if (const HGLOBAL loaded = LoadResource(image, found))
        {
            const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                                       SizeofResource(image, found));
            const size_t setting = manifest.find("activeCodePage");
            utf8 = setting != std::string::npos &&
                   manifest.find("UTF-8", setting) != std::string::npos;
        }
    FreeLibrary(image);
    return utf8;
}

// An argument as a tool that reads the ANSI code page gets it exactly: the
// argument itself if the code page has all its letters, else the path's
// short (8.3) name, where the file system keeps one. Empty: neither. Never a
// look-alike: Windows would pass Ł as L, and another file.
wxString InAnsiCodePage(const wxString& arg)
{
    auto fits = [](const wxString& text)
    {
        BOOL lost = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.wc_str(),
                                          int(text.length()), nullptr, 0, nullptr, &lost);
        return text.empty() || (n > 0 && !lost);
    };
    if (fits(arg))
        return arg;
    wchar_t shortName[32768];
    const DWORD n = GetShortPathNameW(arg.wc_str(), shortName, DWORD(std::size(shortName)));
    if (n > 0 && n < std::size(shortName) && fits(shortName))
        return shortName;
    return wxString();
}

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

void ReadErrors(HANDLE file, ToolErrors& errors)
{
    std::vector<char> buffer(64 * 1024);
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(file, buffer.data(), DWORD(buffer.size()), &read, nullptr) && read > 0)
        errors.Feed(buffer.data(), read);
}

// Waits until 'object' is signalled, keeping the windows painted and asking
// 'stop' (may be empty) ten times a second. False: stopped.
bool WaitFor(HANDLE object, const std::function<bool()>& stop)
{
    for (;;)
    {
        if (stop && stop())
            return false;
        const DWORD woken = MsgWaitForMultipleObjects(1, &object, FALSE, 100, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            return true;
        if (woken == WAIT_OBJECT_0 + 1)
            wxTheApp->Yield(true);
    }
}

// The tool's standard output: a pipe that this program reads with
// overlapped I/O, so that it can wait for data and for window messages at
// once. An anonymous pipe cannot do overlapped I/O; a named one, used only
// here, can.
struct OutputPipe
{
    HANDLE server = INVALID_HANDLE_VALUE, client = INVALID_HANDLE_VALUE;

    bool Open()
    {
        static LONG serial = 0;
        const std::wstring name =
            wxString::Format("\\\\.\\pipe\\quillmere-%lu-%ld", GetCurrentProcessId(),
                             InterlockedIncrement(&serial))
                .ToStdWstring();
        server = CreateNamedPipeW(
            name.c_str(),
            PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr);
        if (server == INVALID_HANDLE_VALUE)
            return false;
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
        return client != INVALID_HANDLE_VALUE;
    }
    void CloseClient()
    {
        CloseHandle(client);
        client = INVALID_HANDLE_VALUE;
    }
    ~OutputPipe()
    {
        for (HANDLE h : {server, client})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    }
};

// Moves the tool's standard output into the sink until it ends (true), the
// sink refuses a piece or reading fails (false, with the reason), or 'stop'
// says to stop (false).
bool PumpOutput(HANDLE pipe, ToolSink& sink, const std::function<bool()>& stop, wxString& reason)
{
    std::vector<char> buffer(64 * 1024);
    OVERLAPPED io = {};
    io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!io.hEvent)
    {
        reason = SystemErrorText(GetLastError());
        return false;
    }
    bool complete = false;
    for (;;)
    {
        DWORD got = 0;
        if (!ReadFile(pipe, buffer.data(), DWORD(buffer.size()), nullptr, &io) &&
            GetLastError() != ERROR_IO_PENDING)
        {
            complete = GetLastError() == ERROR_BROKEN_PIPE;
            if (!complete)
                reason = SystemErrorText(GetLastError());
            break;
        }
        if (!WaitFor(io.hEvent, stop))
        {
            CancelIo(pipe);
            GetOverlappedResult(pipe, &io, &got, TRUE);
            break;
        }
        if (!GetOverlappedResult(pipe, &io, &got, FALSE))
        {
            complete = GetLastError() == ERROR_BROKEN_PIPE;
            if (!complete)
                reason = SystemErrorText(GetLastError());
            break;
        }
        if (!sink.Write(buffer.data(), got, reason))
            break;
    }
    CloseHandle(io.hEvent);
    return complete;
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

ToolRun RunTool(const wxString& program, const std::vector<wxString>& args, ToolSink& sink,
                ToolProgress& progress)
{
    ToolRun run;
    const wxString tool = FindTool(program);
    if (tool.empty())
    {
        run.code = ERROR_FILE_NOT_FOUND;
        run.notFound = true;
        return run;
    }
    const bool utf8 = ReadsUtf8(tool);
    // Started by its full path; its name alone begins its command line, as
    // a shell would give it, and its messages.
    std::wstring commandLine = (program + ".exe").ToStdWstring();
    for (const wxString& arg : args)
    {
        const wxString passed = utf8 ? arg : InAnsiCodePage(arg);
        if (passed.empty() && !arg.empty())
        {
            // TRANSLATORS: follows "msgmerge could not be started: "; %s is a
            // path, then the program's.
            run.abnormal = wxString::Format(
                _("it cannot read the path \"%s\": it reads its arguments in the system's "
                  "code page, which lacks some of the path's letters. Use the msgmerge.exe that "
                  "comes with Quillmere (\"%s\" is another)"),
                arg, tool);
            return run;
        }
        commandLine += L" " + Quote(passed.ToStdWstring());
    }

    const HANDLE errors = CreateErrorsFile();
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr);
    OutputPipe output;
    if (errors == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE || !output.Open())
    {
        run.code = int(GetLastError());
        if (errors != INVALID_HANDLE_VALUE)
            CloseHandle(errors);
        if (input != INVALID_HANDLE_VALUE)
            CloseHandle(input);
        return run;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output.client;
    startup.hStdError = errors;
    PROCESS_INFORMATION process = {};

    // Suspended until it is surely in the job, so that it cannot outlive us.
    bool inJobAlready = false;
    const HANDLE job = KillOnCloseJob(inJobAlready);
    const BOOL started =
        CreateProcessW(tool.wc_str(), &commandLine[0], nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    const DWORD startError = GetLastError();
    CloseHandle(input);
    output.CloseClient();

    if (started)
    {
        // Yield() dispatches messages only through an active event loop; the
        // windows stay painted even when no dialog loop runs yet.
        wxEventLoopGuarantor loop;
        if (job && !inJobAlready)
            AssignProcessToJobObject(job, process.hProcess);
        ResumeThread(process.hThread);
        CloseHandle(process.hThread);
        // Asked ten times a second while it runs: how far it got, and
        // whether the user wants it stopped.
        auto stop = [&progress, errors]
        {
            LARGE_INTEGER size = {};
            if (GetFileSizeEx(errors, &size))
                progress.errorBytes = static_cast<unsigned long long>(size.QuadPart);
            return progress.stopRequested;
        };
        progress.running = true;
        wxString lost;
        // Stopped, or nothing more of its output can be kept: do not let it
        // run on.
        if (!PumpOutput(output.server, sink, stop, lost) || !WaitFor(process.hProcess, stop))
        {
            TerminateProcess(process.hProcess, 1);
            WaitFor(process.hProcess, nullptr);
        }
        progress.running = false;
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        if (progress.stopRequested)
            run.outcome = ToolRun::Stopped;
        else if (!lost.empty())
        {
            run.outcome = ToolRun::OutputLost;
            run.abnormal = lost;
        }
        // Status values from 0xC0000000 up are exceptions, not exit codes.
        else if (status >= 0xC0000000)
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
        ReadErrors(errors, run.errors);
    }
    else
    {
        run.code = int(startError);
        run.notFound = startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND;
    }
    CloseHandle(errors);
    return run;
}
