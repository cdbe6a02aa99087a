/*
 * Replaces a file by writing its new content into a temporary one in the same directory and
 * renaming that over the target. Create() resolves links, checks the target and opens the
 * temporary file; Write() then appends to it, and Commit() sets the mode, syncs, closes and
 * renames, in that order. m_handle and m_tempPath tell the destructor what is still to be closed
 * or removed, so each step updates them as soon as ownership changes.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// "po/a.po" gives "po", "/a.po" gives "/" and a bare "a.po" gives ".", so the result can be opened
// as a directory.
std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A shell redirection writes through symbolic links; so do we, by replacing
// the file the link finally points to rather than the link.
bool FollowLinks(std::string& path, int& err)
{
    // Links that lead back to each other would never end; after 40 hops the path is refused with
    // ELOOP.
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st;
        // A path that does not exist ends the chain too: a new target, or the missing file a
        // dangling link names, is still to be created.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        // A link's size is the length of its text, but some file systems report 0.
        std::vector<char> target(st.st_size > 0 ? st.st_size + 1 : PATH_MAX);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
        {
            err = errno;
            return false;
        }
        std::string next(target.data(), n);
        // A relative link counts from the link's own directory: "/a/l.po" pointing to "../b.po"
        // becomes "/a/../b.po".
        path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    err = ELOOP;
    return false;
}

bool Fail(int code, int& err)
{
    err = code;
    return false;
}
} // namespace

AtomicFile::AtomicFile() : m_handle(-1) {}

AtomicFile::~AtomicFile()
{
    if (m_handle >= 0)
        close(m_handle);
    if (!m_tempPath.empty())
        unlink(m_tempPath.c_str());
}

bool AtomicFile::Create(const wxString& target, int& err)
{
    m_target = target.fn_str();
    if (!FollowLinks(m_target, err))
        return false;

    struct stat st;
    m_targetExists = stat(m_target.c_str(), &st) == 0;
    if (m_targetExists)
    {
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR, err);
        // A rename needs write permission on the directory only, so without this check a read-only
        // target would be replaced.
        if (access(m_target.c_str(), W_OK) != 0)
            return Fail(errno, err);
        m_targetMode = st.st_mode & 07777;
    }

    // Created like a redirection creates a file: mode 0666 less the umask.
    const std::string dir = DirectoryOf(m_target);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/.quillmere-%08x.tmp", unsigned(random()));
        const std::string candidate = dir + name;
        m_handle = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_handle >= 0)
        {
            // Set only once the file was created here, so the destructor cannot remove another's
            // file.
            m_tempPath = candidate;
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno, err);
    }
    return Fail(EEXIST, err);
}

bool AtomicFile::Write(const void* data, size_t size, int& err)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = write(m_handle, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno, err);
        // write() may take fewer bytes than asked; the loop goes on with the rest.
        bytes += n;
        size -= n;
    }
    return true;
}

bool AtomicFile::Commit(int& err)
{
    if (m_targetExists && fchmod(m_handle, m_targetMode) != 0)
        return Fail(errno, err);
    // Before the rename, or a crash could leave the target's name on incomplete data.
    if (fsync(m_handle) != 0)
        return Fail(errno, err);
    // Forgotten before close(), so that the destructor does not close the number again even if
    // close() fails.
    const int fd = m_handle;
    m_handle = -1;
    if (close(fd) != 0)
        return Fail(errno, err);
    if (rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return Fail(errno, err);
    m_tempPath.clear();

    // Make the rename itself durable; the new file is in place either way.
    const int dirFd = open(DirectoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}
