#include "Console.h"

#include <windows.h>
#include <shellapi.h>

namespace
{
HANDLE HandleOf(ConsoleStream stream)
{
    return GetStdHandle(stream == ConsoleStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}
} // namespace

void UseFileNameCharset() {}

wxArrayString CommandArguments(int, char**)
{
    wxArrayString args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i)
        args.push_back(wide[i]);
    LocalFree(wide);
    return args;
}

wxString ArgumentNotKept(int, char**)
{
    return {};
}

bool IsTerminal(ConsoleStream stream)
{
    DWORD mode;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

// A console takes UTF-16 whatever its code page; a file or a pipe gets
// UTF-8, as the program's own code page is, with Windows' line ends.
void Write(ConsoleStream stream, const wxString& text)
{
    const HANDLE handle = HandleOf(stream);
    DWORD written;
    if (IsTerminal(stream))
    {
        const std::wstring wide = text.ToStdWstring();
        WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    wxString lines = text;
    lines.Replace("\n", "\r\n");
    const wxScopedCharBuffer utf8 = lines.utf8_str();
    WriteFile(handle, utf8.data(), DWORD(utf8.length()), &written, nullptr);
}
