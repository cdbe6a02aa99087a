#ifndef CONSOLE_H
#define CONSOLE_H

#include <wx/arrstr.h>
#include <wx/string.h>

// File names read and written as the dialog's toolkit has them: in the
// charset G_FILENAME_ENCODING or the locale names, else in UTF-8 with any
// byte that is none kept as it is. Before any path is taken.
void UseFileNameCharset();

// The arguments after the program's name, as the system has them: bytes
// taken as file names are (a path need not be in the locale's charset), or
// UTF-16 whatever the code page (Windows).
wxArrayString CommandArguments(int argc, char** argv);

// The first of them that would not name the same file again once taken so
// (bytes that are no text in the charset of file names), or empty.
wxString ArgumentNotKept(int argc, char** argv);

// The terminal or the log a command's texts go to.
enum class ConsoleStream
{
    Out,
    Error
};

// Whether the stream is a terminal that a person reads as it changes (not a
// file, a pipe or a CI log).
bool IsTerminal(ConsoleStream stream);

// Writes 'text' as the terminal shows it: in its encoding where it has one
// for every character, else in UTF-8 (a path may hold a character the locale
// lacks).
void Write(ConsoleStream stream, const wxString& text);

#endif
