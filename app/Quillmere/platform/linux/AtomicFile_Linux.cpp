#include "AtomicFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// A shell redirection writes through symbolic links; so do we, by writing
// the file the link finally points to rather than the link.
bool FollowLinks(std::string& path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::vector<char> target(st.st_size > 0 ? st.st_size + 1 : PATH_MAX);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        std::string next(target.data(), n);
        path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

bool Fail(int code, FileError& error)
{
    error = FileError();
    error.code = unsigned(code);
    // "File too large" is the system's word for reaching the limit too.
    struct rlimit limit;
    if (code == EFBIG && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        error.kind = FileError::SizeLimit;
    return false;
}

// A folder that takes no new file: a read-only one, or one of the kernel's
// own (/proc). An output already in it may still take data.
bool TakesNoNewFile(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENOENT;
}

std::string RandomName()
{
    thread_local std::mt19937 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".quillmere-%08x.tmp", unsigned(random()));
    return name;
}

// A new file in the folder 'dir' for reading and writing. It has no name
// where the file system allows it (O_TMPFILE); otherwise it gets a fresh
// name, which goes into 'named' when asked for and is removed at once when
// not. -1 and errno on failure.
int CreatePending(int dir, std::string* named)
{
    // Created like a redirection creates a file: mode 0666 less the umask.
    int fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string candidate = RandomName();
        fd = openat(dir, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            if (named)
                *named = candidate;
            else
                unlinkat(dir, candidate.c_str(), 0);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Gives a nameless file a fresh name in the folder 'dir'.
bool NamePending(int fd, int dir, std::string& name)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string candidate = RandomName();
        // Without /proc, AT_EMPTY_PATH still works where it is permitted.
        if (linkat(AT_FDCWD, self, dir, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && linkat(fd, "", dir, candidate.c_str(), AT_EMPTY_PATH) == 0))
        {
            name = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// The extended attributes of the file 'from' given to the descriptor 'to':
// its access control list, the user's own attributes, a security label. All
// of them or false: a file that loses one must not replace its original.
bool CopyAttributes(const std::string& from, int to)
{
    std::vector<char> names(1024), value(1024);
    ssize_t size;
    while ((size = listxattr(from.c_str(), names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 2);
    if (size < 0)
        return errno == ENOTSUP; // a file system without them
    for (const char* name = names.data(); name < names.data() + size; name += strlen(name) + 1)
    {
        ssize_t length;
        while ((length = getxattr(from.c_str(), name, value.data(), value.size())) < 0 &&
               errno == ERANGE)
            value.resize(value.size() * 2);
        if (length < 0 || fsetxattr(to, name, value.data(), length, 0) != 0)
            return false;
    }
    return true;
}

// The pending file of an output that is to be replaced, beside it: owned as
// the output is, with its permissions and extended attributes. -1 with
// 'error' 0: the output is to be written into instead, as a redirection
// would: its folder takes no new file, or the output is another's, whose
// owner we may not give a file (which also works where a sticky folder
// forbids replacing it), or it has an attribute we may not give a file.
// -1 with 'error': failed.
int CreateReplacement(int dir, const std::string& target, const struct stat* existing,
                      std::string& tempName, int& error)
{
    error = 0;
    const int fd = CreatePending(dir, &tempName);
    if (fd < 0)
    {
        error = errno;
        if (!existing || !TakesNoNewFile(error))
            return -1;
        // The output's own error, if it has one, is the one to report.
        const int probe = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        error = probe < 0 ? errno : 0;
        if (probe >= 0)
            close(probe);
        return -1;
    }
    if (!existing)
        return fd;
    // The mode before the access control list, which sets the group's bits.
    const bool owned = fchown(fd, existing->st_uid, existing->st_gid) == 0;
    const bool moded = owned && fchmod(fd, existing->st_mode & 07777) == 0;
    if (moded && CopyAttributes(target, fd))
        return fd;
    if (owned && !moded)
        error = errno;
    close(fd);
    if (!tempName.empty())
        unlinkat(dir, tempName.c_str(), 0);
    tempName.clear();
    return -1;
}

// Written into the output in the end, the pending file never needs a name:
// it may be anywhere it can be made (beside the output, in TMPDIR, in /tmp).
// -1 and the first place's errno on failure.
int CreatePendingAnywhere(int dir)
{
    int fd = CreatePending(dir, nullptr);
    const int firstError = errno;
    std::vector<const char*> places;
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp)
        places.push_back(tmp);
    places.push_back("/tmp");
    for (const char* place : places)
    {
        if (fd >= 0)
            break;
        const int other = open(place, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (other >= 0)
        {
            fd = CreatePending(other, nullptr);
            close(other);
        }
    }
    errno = firstError;
    return fd;
}

AtomicFile::Look LookOf(const struct stat& st)
{
    AtomicFile::Look look;
    look.exists = true;
    look.volume = st.st_dev;
    look.number = st.st_ino;
    // A device's or FIFO's times change with every write anyone makes.
    if (S_ISREG(st.st_mode))
    {
        look.size = st.st_size;
        look.written = st.st_mtim.tv_sec * 1000000000ULL + st.st_mtim.tv_nsec;
    }
    return look;
}

// A reader that goes away makes writes fail with EPIPE, and a file that would
// outgrow the session's file-size limit with EFBIG, instead of ending the
// program with SIGPIPE or SIGXFSZ.
class WriteSignalsIgnored
{
public:
    WriteSignalsIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &m_oldPipe);
        sigaction(SIGXFSZ, &ignore, &m_oldSize);
    }
    ~WriteSignalsIgnored()
    {
        sigaction(SIGPIPE, &m_oldPipe, nullptr);
        sigaction(SIGXFSZ, &m_oldSize, nullptr);
    }

private:
    struct sigaction m_oldPipe, m_oldSize;
};
} // namespace

AtomicFile::AtomicFile() : m_handle(-1) {}

AtomicFile::~AtomicFile()
{
    if (m_handle >= 0)
        close(m_handle);
    if (!m_tempName.empty())
        unlinkat(m_dir, m_tempName.c_str(), 0);
    if (m_dir >= 0)
        close(m_dir);
}

bool AtomicFile::Create(const wxString& target, FileError& error)
{
    m_target = target.fn_str();
    if (!FollowLinks(m_target))
        return Fail(errno, error);

    struct stat st;
    m_targetExists = stat(m_target.c_str(), &st) == 0;
    if (!m_targetExists && errno != ENOENT)
        return Fail(errno, error);
    if (m_targetExists)
    {
        m_began = LookOf(st);
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR, error);
        if (access(m_target.c_str(), W_OK) != 0)
            return Fail(errno, error);
        m_targetMode = st.st_mode;
        m_inPlace = !S_ISREG(st.st_mode) || st.st_nlink > 1;
    }

    m_targetName = NameOf(m_target);
    m_dir = open(DirectoryOf(m_target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0)
        return Fail(errno, error);
    if (!m_inPlace)
    {
        int code = 0;
        m_handle =
            CreateReplacement(m_dir, m_target, m_targetExists ? &st : nullptr, m_tempName, code);
        if (m_handle >= 0)
            return true;
        if (code)
            return Fail(code, error);
        m_inPlace = true;
    }
    m_handle = CreatePendingAnywhere(m_dir);
    return m_handle >= 0 || Fail(errno, error);
}

bool AtomicFile::Write(const void* data, size_t size, FileError& error)
{
    const WriteSignalsIgnored quiet;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = write(m_handle, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno, error);
        bytes += n;
        size -= n;
        m_size += n;
    }
    return true;
}

bool AtomicFile::Unchanged()
{
    struct stat st;
    Look now;
    if (stat(m_target.c_str(), &st) == 0)
        now = LookOf(st);
    m_changed = !(now == m_began);
    return !m_changed;
}

bool AtomicFile::ReplaceTarget(FileError& error, const StopHere& stopHere)
{
    if (fsync(m_handle) != 0)
        return Fail(errno, error);
    if (m_tempName.empty() && !NamePending(m_handle, m_dir, m_tempName))
        return Fail(errno, error);
    if ((stopHere && stopHere(WritePoint::Untouched)) || !Unchanged())
        return false;
    if (renameat(m_dir, m_tempName.c_str(), m_dir, m_targetName.c_str()) != 0)
    {
        // A file mounted onto the output (as a container or sandbox mounts
        // single files) cannot be replaced, only written, as a redirection
        // writes it.
        if (errno != EBUSY && errno != EXDEV)
            return Fail(errno, error);
        unlinkat(m_dir, m_tempName.c_str(), 0);
        m_tempName.clear();
        return WriteIntoTarget(error, stopHere);
    }
    m_tempName.clear();
    const int fd = m_handle;
    m_handle = -1;
    close(fd); // its data is synced: nothing is left for closing to report

    // Make the rename itself durable; the new file is in place either way.
    const int dirFd = openat(m_dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

namespace
{
// Waits until 'fd' takes more, asking 'stopped' twenty times a second.
// False: stopped.
bool WaitWritable(int fd, const std::function<bool()>& stopped)
{
    pollfd ready = {fd, POLLOUT, 0};
    for (;;)
    {
        if (stopped())
            return false;
        // Ready, or an error the next write reports, or a signal.
        if (poll(&ready, 1, 50) != 0)
            return true;
    }
}

// Copies the first 'size' bytes of 'from' into 'out', asking 'stopped'
// after each piece and while 'out' takes no more. False: stopped (with
// 'error' 0) or failed.
bool Copy(int from, int out, off_t size, const std::function<bool()>& stopped, int& error)
{
    std::vector<char> buffer(64 * 1024);
    for (off_t offset = 0; offset < size;)
    {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            error = got < 0 ? errno : EIO;
            return false;
        }
        for (ssize_t done = 0; done < got;)
        {
            const ssize_t n = write(out, buffer.data() + done, got - done);
            // A FIFO whose reader is slow must neither freeze the program nor
            // keep the user from stopping the merge.
            if (n < 0 && errno == EAGAIN)
            {
                if (!WaitWritable(out, stopped))
                    return false;
            }
            else if (n < 0 && errno != EINTR)
            {
                error = errno;
                return false;
            }
            else if (n > 0)
                done += n;
        }
        offset += got;
        if (stopped())
            return false;
    }
    return true;
}
} // namespace

bool AtomicFile::WriteIntoTarget(FileError& error, const StopHere& stopHere)
{
    auto stopAt = [&stopHere](WritePoint point) { return stopHere && stopHere(point); };
    if (stopAt(WritePoint::Untouched))
        return false;
    const WriteSignalsIgnored quiet;
    // Non-blocking, so that a FIFO nobody reads is reported, not waited for.
    const int out =
        openat(m_dir, m_targetName.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0)
    {
        const int why = errno;
        Fail(why, error);
        if (why == ENXIO && S_ISFIFO(m_targetMode))
            error.kind = FileError::NoPipeReader;
        return false;
    }
    if (!Unchanged())
    {
        close(out);
        return false;
    }

    // Take the room first, where the file system can, so that a full disk
    // stops us before the first byte of the target changes. Devices and
    // FIFOs have no length and nothing to sync.
    const bool regular = S_ISREG(m_targetMode);
    const auto stopped = [&]
    { return stopAt(regular ? WritePoint::IntoFile : WritePoint::IntoStream); };
    int code = 0;
    bool copied = false;
    if (regular && m_size > 0 && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, off_t(m_size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        code = errno;
    else if ((copied = Copy(m_handle, out, off_t(m_size), stopped, code)) && regular &&
             (ftruncate(out, off_t(m_size)) != 0 || fsync(out) != 0))
        code = errno;
    if (close(out) != 0 && copied && !code)
        code = errno;
    if (code)
        return Fail(code, error);
    return copied; // false, with no error: stopped
}
