#include "Console.h"

#include <cstdio>
#include <unistd.h>

namespace
{
FILE* StreamOf(ConsoleStream stream)
{
    return stream == ConsoleStream::Out ? stdout : stderr;
}
} // namespace

bool IsTerminal(ConsoleStream stream)
{
    return isatty(fileno(StreamOf(stream))) == 1;
}

void Write(ConsoleStream stream, const wxString& text)
{
    const wxScopedCharBuffer local = text.mb_str();
    const bool converted = local.length() > 0 || text.empty();
    std::fputs(converted ? local.data() : text.utf8_str().data(), StreamOf(stream));
    std::fflush(StreamOf(stream));
}
