#ifndef ATOMIC_FILE_H
#define ATOMIC_FILE_H

#include <string>
#include <sys/types.h>

// A new file beside a target file that takes the target's place in one step
// on Commit() and is removed otherwise. Whenever the program stops, the target
// is either the old file or the whole new one. Errors are errno values.
class AtomicFile
{
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // Checks what writing the target through a redirection would check
    // (following symbolic links, refusing a directory or a read-only file),
    // then creates the new file.
    bool Create(const std::string& target, int& err);

    int Fd() const { return m_fd; }
    bool Write(const void* data, size_t size, int& err);

    // Gives the new file the target's permissions (a new target gets 0666
    // less the umask), makes it durable and renames it over the target.
    bool Commit(int& err);

private:
    std::string m_target;
    std::string m_tempPath;
    bool m_targetExists = false;
    mode_t m_targetMode = 0;
    int m_fd = -1;
};

#endif
