#ifndef ERROR_TEXT_H
#define ERROR_TEXT_H

// The platform's errors in the user's words, each to follow a colon inside a
// sentence.

#include "FileError.h"

#include <wx/string.h>

// The system's text for an error code (errno, or GetLastError() on
// Windows): without the final full stop that Windows puts there.
wxString SystemErrorText(unsigned long code);

wxString FileErrorText(const FileError& error);

#endif
