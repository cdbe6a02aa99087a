#ifndef ATOMIC_FILE_H
#define ATOMIC_FILE_H

#include <wx/string.h>

#include <string>

// A new file beside a target file that takes the target's place in one step
// on Commit() and is removed otherwise. Whenever the program stops, the target
// is either the old file or the whole new one. Errors are system error codes
// (errno, or GetLastError() on Windows).
class AtomicFile
{
public:
#ifdef __WINDOWS__
    using Handle = void*;
#else
    using Handle = int;
#endif

    AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Checks what writing the target through a redirection would check
    // (following symbolic links, refusing a directory or a read-only file),
    // then creates the new file.
    bool Create(const wxString& target, int& err);

    Handle NativeHandle() const
    {
        return m_handle;
    }
    bool Write(const void* data, size_t size, int& err);

    // Gives the new file the target's permissions (on POSIX a new target gets
    // 0666 less the umask), makes it durable and renames it over the target.
    bool Commit(int& err);

private:
#ifdef __WINDOWS__
    std::wstring m_target, m_tempPath;
#else
    std::string m_target, m_tempPath;
#endif
    bool m_targetExists = false;
    unsigned m_targetMode = 0;
    Handle m_handle;
};

#endif
