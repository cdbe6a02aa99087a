// Running msgmerge.exe on Windows: CreateProcessW with a command line quoted
// by the C runtime's rules, standard output straight into the new output file.

#include "AtomicFile.h"
#include "MergeTool.h"

#include <wx/app.h>
#include <wx/utils.h>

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

std::string ReadErrors(HANDLE file)
{
    std::string text(64 * 1024, '\0');
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    ReadFile(file, &text[0], DWORD(text.size()), &read, nullptr);
    text.resize(read);
    return text;
}

// Keeps the windows painted but closed to input until the process ends.
void WaitForExit(HANDLE process)
{
    wxWindowDisabler noInput;
    wxBusyCursor busy;
    while (MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        wxTheApp->Yield(true);
}
} // namespace

ToolRun RunTool(const std::vector<wxString>& args, AtomicFile& out)
{
    ToolRun run;
    std::wstring commandLine = L"msgmerge.exe";
    for (const wxString& arg : args)
        commandLine += L" " + Quote(arg.ToStdWstring());

    const HANDLE errors = CreateErrorsFile();
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr);
    const HANDLE output = out.NativeHandle();
    if (errors == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE)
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
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION process = {};

    // Only for as long as it takes to start the child.
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    const BOOL started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    const DWORD startError = GetLastError();
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    CloseHandle(input);

    if (started)
    {
        CloseHandle(process.hThread);
        WaitForExit(process.hProcess);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        // Status values from 0xC0000000 up are exceptions, not exit codes.
        if (status >= 0xC0000000)
        {
            run.outcome = ToolRun::Abnormal;
            run.abnormal = wxString::Format("stopped by exception 0x%08lX", status);
        }
        else
        {
            run.outcome = ToolRun::Exited;
            run.code = int(status);
        }
        run.errors = ReadErrors(errors);
    }
    else
    {
        run.code = int(startError);
        run.notFound = startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND;
    }
    CloseHandle(errors);
    return run;
}
