#include "Console.h"

#include <windows.h>

namespace
{
HANDLE HandleOf(ConsoleStream stream)
{
    return GetStdHandle(stream == ConsoleStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}
} // namespace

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
