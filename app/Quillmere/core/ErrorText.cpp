#include "ErrorText.h"

#include <wx/intl.h>
#include <wx/log.h>

wxString SystemErrorText(unsigned long code)
{
    wxString text = wxSysErrorMsgStr(code);
    text.Trim();
    if (text.EndsWith("."))
        text.RemoveLast();
    return text;
}

wxString FileErrorText(const FileError& error)
{
    switch (error.kind)
    {
    case FileError::SizeLimit:
        // Said by the system as "File too large", which sends the user
        // looking at the catalog rather than at the limit that was reached.
        return _("the file would exceed this session's file-size limit");
    case FileError::NoPipeReader:
        return _("no program is reading from this named pipe (FIFO)");
    case FileError::InUse:
        // Windows reports it as "Access denied", which would send the user
        // checking permissions.
        return _("another program is using it (close it there, then merge again)");
    case FileError::DeviceName:
        // TRANSLATORS: %s is the name of a device, such as NUL or COM1. The text
        // follows a colon, as in "The output file ... could not be written: ".
        return wxString::Format(_("Windows reserves the name \"%s\" for a device, whatever its "
                                  "extension; choose another name"),
                                error.name);
    case FileError::System:
        break;
    }
    return SystemErrorText(error.code);
}
