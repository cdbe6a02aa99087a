/*
 * Carries text between wxString and the bytes of the command line and the terminal.
 * UseFileNameCharset sets the converter through which the argument functions read, so it has to
 * run before them.
 */
#include "Console.h"

#include <wx/intl.h>
#include <wx/strconv.h>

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

void UseFileNameCharset()
{
    // Only the first entry counts: "utf-8,ISO-8859-1" gives "UTF-8".
    wxString charset = wxString(wxGetenv("G_FILENAME_ENCODING")).BeforeFirst(',').Upper();
    if (charset.empty() || charset == "@LOCALE")
    {
        charset = wxLocale::GetSystemEncodingName().Upper();
        if (charset == "US-ASCII" || charset == "ANSI_X3.4-1968")
            charset.clear();
    }
    // Static because wxConvFileName points at it after the return; a later call keeps the first
    // call's charset.
    static wxConvBrokenFileNames names(charset.empty() ? "UTF-8" : charset);
    wxConvFileName = &names;
}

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
        // An argument is kept if converting it back yields the same bytes; the first that fails is
        // returned.
        if (std::string(arg.fn_str()) != argv[i])
            // Shown with each byte that is no UTF-8 as its octal code.
            return wxString(argv[i], wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL));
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
    // No bytes from non-empty text means the locale cannot express it; UTF-8 is written instead.
    const bool converted = local.length() > 0 || text.empty();
    std::fputs(converted ? local.data() : text.utf8_str().data(), StreamOf(stream));
    std::fflush(StreamOf(stream));
}
