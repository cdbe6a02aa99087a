#ifndef FILE_ERROR_H
#define FILE_ERROR_H

#include <wx/string.h>

// Why a file could not be read or written, as the platform knows it; the
// core puts it into the user's words.
struct FileError
{
    enum Kind
    {
        System,       // the system's error 'code': errno, or GetLastError() on Windows
        SizeLimit,    // past this session's file-size limit (ulimit -f), which the
                      // system calls "File too large"
        NoPipeReader, // a named pipe (FIFO) that no program reads from
        InUse,        // another program keeps the file to itself (Windows)
        DeviceName    // Windows keeps the name 'name' for a device, whatever its extension
    } kind = System;
    unsigned long code = 0;
    wxString name;

    bool None() const { return kind == System && code == 0; }
};

#endif
