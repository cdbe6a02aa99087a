#ifndef CONSOLE_H
#define CONSOLE_H

#include <wx/string.h>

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
