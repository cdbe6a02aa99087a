#ifndef SYSTEM_ERROR_H
#define SYSTEM_ERROR_H

#include <wx/log.h>
#include <wx/string.h>

// The system's text for an error code (errno, or GetLastError() on Windows),
// to follow a colon inside a sentence: without the final full stop that
// Windows puts there.
inline wxString SystemErrorText(unsigned long code)
{
    wxString text = wxSysErrorMsgStr(code);
    text.Trim();
    if (text.EndsWith("."))
        text.RemoveLast();
    return text;
}

#endif
