#include "Console.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
FILE* StreamOf(ConsoleStream stream)
{
    return stream == ConsoleStream::Out ? stdout : stderr;
}
} // namespace

wxArrayString CommandArguments(int argc, char** argv)
{
    wxArrayString args;
    for (int i = 1; i < argc; ++i)
        args.push_back(wxString(argv[i], *wxConvFileName));
    return args;
}

wxString ArgumentNotKept(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const wxString arg(argv[i], *wxConvFileName);
        if (std::string(arg.fn_str()) != argv[i])
            return arg;
    }
    return {};
}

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
