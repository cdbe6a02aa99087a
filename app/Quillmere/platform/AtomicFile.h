#ifndef ATOMIC_FILE_H
#define ATOMIC_FILE_H

#include "FileError.h"

#include <wx/string.h>

#include <functional>
#include <string>

// New contents for a target file, collected in a pending file and put in
// place by Commit() only when all of them are safely written. Until then the
// target is as it was, and where the file system allows it the pending file
// has no name, so a program that dies leaves nothing behind.
//
// A regular file with one link, in a folder that may be written, is replaced
// in one step by renaming, keeping its owner, group, permissions and the rest
// of what describes it (access control list, extended attributes; on Windows
// its attributes and security). Anything else that may be written (a FIFO, a
// device, a file with more hard links, a file in a read-only folder, another's
// file whose owner or attributes we could not keep, a file mounted in place)
// stays what it is: Commit() writes the new contents into it, as a
// redirection would, only after they are complete in the pending file.
//
// Errors come back as a FileError, for the core to put into words.

// Where putting new contents in place is when the writer asks whether to
// stop: the target not touched yet, or new contents going into it in place,
// a file or else a FIFO or device.
enum class WritePoint
{
    Untouched,
    IntoFile,
    IntoStream
};

class AtomicFile
{
public:
    AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Checks what writing the target through a redirection would check
    // (following symbolic links, refusing a directory or a read-only file),
    // decides how the target will be written, then creates the pending file.
    bool Create(const wxString& target, FileError& error);

    // Appends to the pending file.
    bool Write(const void* data, size_t size, FileError& error);

    // Makes the new contents durable and puts them in place. A new target
    // gets the permissions a redirection would give it (on POSIX 0666 less
    // the umask). Before the target changes, and after each piece written
    // into it in place (also while a FIFO's reader is slow), it asks
    // 'stopHere' (may be empty), which decides; stopped, the result is false
    // with no error.
    using StopHere = std::function<bool(WritePoint)>;
    bool Commit(FileError& error, const StopHere& stopHere = nullptr)
    {
        return m_inPlace ? WriteIntoTarget(error, stopHere) : ReplaceTarget(error, stopHere);
    }

    // After Commit() failed: the target was no longer what it was at
    // Create(), another file or the same one written since (a program saved
    // it meanwhile), and was left as it is, with no error.
    bool TargetChanged() const { return m_changed; }

    // What a file was: whether it existed, which one it was (its volume and
    // number), and where it is a regular file its size and the time it was
    // last written.
    struct Look
    {
        bool exists = false;
        unsigned long long volume = 0, number = 0, size = 0, written = 0;
        bool operator==(const Look& other) const
        {
            return exists == other.exists && volume == other.volume && number == other.number &&
                   size == other.size && written == other.written;
        }
    };

private:
#ifdef __WINDOWS__
    using Handle = void*;
    std::wstring m_target, m_tempPath;
    bool m_deletePending = false; // the pending file goes when its handle closes
#else
    using Handle = int;
    // Names are taken relative to the target's folder, so that a pending
    // file's name fits wherever the target's does.
    std::string m_target, m_targetName, m_tempName;
    int m_dir = -1;
    unsigned m_targetMode = 0;
#endif
    bool ReplaceTarget(FileError& error, const StopHere& stopHere);
    bool WriteIntoTarget(FileError& error, const StopHere& stopHere);
    // Looks at the target once more, just before it changes.
    bool Unchanged();

    Look m_began;
    bool m_changed = false;

    Handle m_handle;
    bool m_targetExists = false;
    bool m_inPlace = false;
    unsigned long long m_size = 0;
};

#endif
