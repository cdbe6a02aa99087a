// The output file when it is not a plain file, when the disk fills up and
// when the program's own writes fail: one box saying why, inputs and earlier
// output as they were, nothing left behind.

#include "MergeFixture.h"
#include "WindowSupport.h"

#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace
{
// What a file is: the same object, of the same kind, with as many links.
struct Identity
{
    ino_t inode;
    mode_t type;
    dev_t device;
    nlink_t links;
    bool operator==(const Identity& o) const
    {
        return inode == o.inode && type == o.type && device == o.device && links == o.links;
    }
};

Identity IdentityOf(const std::string& path)
{
    struct stat st = {};
    lstat(path.c_str(), &st);
    return {st.st_ino, mode_t(st.st_mode & S_IFMT), st.st_rdev, st.st_nlink};
}

// Reads a FIFO on a thread of its own, as another program would. It is a
// reader from the start, so writing into the FIFO never finds it missing.
class FifoReader
{
public:
    explicit FifoReader(const std::string& path) : m_path(path)
    {
        m_present = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        m_thread = std::thread(
            [this]
            {
                const int fd = open(m_path.c_str(), O_RDONLY); // until a writer comes
                m_opened = true;
                char buf[4096];
                ssize_t n;
                while ((n = read(fd, buf, sizeof buf)) > 0)
                    m_received.append(buf, n);
                close(fd);
            });
    }

    // Everything that was written into the FIFO.
    std::string Finish()
    {
        // A writer of our own releases the thread if the program never wrote;
        // opened through our own descriptor, it is this FIFO whatever now
        // stands at its path.
        const std::string self = "/proc/self/fd/" + std::to_string(m_present);
        const int writer = open(self.c_str(), O_WRONLY | O_NONBLOCK);
        while (!m_opened)
            std::this_thread::yield();
        close(writer);
        m_thread.join();
        close(m_present);
        return m_received;
    }

private:
    std::string m_path, m_received;
    int m_present;
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// A tmpfs of 'size' mounted on 'path' for the life of the object.
class SmallDisk
{
public:
    SmallDisk(const std::string& path, const char* size) : m_path(path)
    {
        mkdir(path.c_str(), 0755);
        const std::string mount = "mount -t tmpfs -o size=" + std::string(size) +
                                  " quillmere-test '" + path + "' 2>/dev/null";
        m_mounted = geteuid() == 0 && std::system(mount.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            std::system(("umount '" + m_path + "'").c_str());
    }
    bool Mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted;
};
} // namespace

TEST_F(MergeTest, OutputThatIsNotAPlainFileStaysWhatItIs)
{
    // Larger than a pipe holds, so that writing into a FIFO has to wait for
    // its reader.
    const CatalogPair catalogs = WriteInputs(2000);
    const std::string merged = ReferenceMerge(dir / "old.po", dir / "new.po");
    ASSERT_GT(merged.size(), 128u * 1024);

    struct Case
    {
        const char* what;
        std::function<bool(const TempDir&)> setUp; // false: cannot be made here
        std::string output;
        const char* failure; // nullptr: "Finished"
        bool fifoReader = false;
        bool readOnlyFolder = false;
    };
    const bool root = geteuid() == 0;
    const Case cases[] = {
        {"FIFO with a reader",
         [](const TempDir& d) { return mkfifo((d / "out.po").c_str(), 0644) == 0; }, "out.po",
         nullptr, true},
        {"FIFO without a reader",
         [](const TempDir& d) { return mkfifo((d / "out.po").c_str(), 0644) == 0; }, "out.po",
         "could not be written: no program is reading from this named pipe (FIFO)."},
        {"device node",
         [&](const TempDir& d)
         { return root && mknod((d / "out.po").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "out.po", nullptr},
        {"device node that is always full",
         [&](const TempDir& d)
         { return root && mknod((d / "out.po").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
         "out.po", "could not be written: No space left on device."},
        {"second hard link",
         [](const TempDir& d)
         {
             WriteFile(d / "out.po", kPrecious);
             return link((d / "out.po").c_str(), (d / "backup.po").c_str()) == 0;
         },
         "out.po", nullptr},
        {"writable output in a read-only folder",
         [](const TempDir& d)
         {
             WriteFile(d / "out.po", kPrecious);
             return true;
         },
         "out.po", nullptr, false, true},
    };
    // The pending copy of an output written in place goes where it can; a
    // temporary folder that does not exist is not one of those places.
    for (const char* tmpdir : {"", "/no/such/folder"})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(*tmpdir ? "TMPDIR missing" : "TMPDIR as it is");
            boxes.boxes.clear();
            TempDir d;
            if (!c.setUp(d))
            {
                std::printf("  skipped \"%s\": making device nodes needs root\n", c.what);
                continue;
            }
            const std::string out = d / c.output;
            const Identity before = IdentityOf(out);
            const std::vector<std::string> names = d.Names();
            {
                std::unique_ptr<ScopedEnv> missingTmp;
                if (*tmpdir)
                    missingTmp = std::make_unique<ScopedEnv>("TMPDIR", tmpdir);
                std::unique_ptr<ReadOnly> locked;
                if (c.readOnlyFolder)
                    locked = std::make_unique<ReadOnly>(d.Path());
                std::unique_ptr<FifoReader> reader;
                if (c.fifoReader)
                    reader = std::make_unique<FifoReader>(out);

                Merge(dir / "old.po", dir / "new.po", out);

                if (reader)
                {
                    EXPECT_TRUE(reader->Finish() == merged);
                }
            }

            if (c.failure)
                ExpectOneFailure(c.failure);
            else
                ExpectFinished();
            EXPECT_EQ(IdentityOf(out), before);
            EXPECT_EQ(d.Names(), names);
            if (S_ISREG(before.type))
            {
                EXPECT_TRUE(ReadFile(out) == merged);
            }
            if (Exists(d / "backup.po"))
            {
                EXPECT_TRUE(ReadFile(d / "backup.po") == merged);
            }
        }
    EXPECT_EQ(ReadFile(dir / "old.po"), catalogs.oldCatalog);
    EXPECT_EQ(ReadFile(dir / "new.po"), catalogs.newCatalog);
}

// msgmerge itself ignores write errors on its output and ends with status 0;
// the program writes the output and sees them.
TEST_F(MergeTest, AFullDiskFailsTheMergeAndLosesNothing)
{
    const CatalogPair catalogs = WriteInputs(20000);

    struct Case
    {
        const char* what;
        bool readOnlyFolder; // so that the output is written in place
    };
    for (const Case& c : {Case{"replaced by rename", false}, Case{"written in place", true}})
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        const SmallDisk disk(dir / "disk", "256k");
        if (!disk.Mounted())
            GTEST_SKIP() << "needs root, to mount a small tmpfs";
        WriteFile(dir / "disk/out.po", kPrecious);
        {
            std::unique_ptr<ReadOnly> locked;
            if (c.readOnlyFolder)
                locked = std::make_unique<ReadOnly>(dir / "disk");

            Merge(dir / "old.po", dir / "new.po", dir / "disk/out.po");
        }

        ExpectOneFailure("could not be written: No space left on device.");
        EXPECT_EQ(ReadFile(dir / "disk/out.po"), kPrecious);
        EXPECT_EQ(NamesIn(dir / "disk"), std::vector<std::string>{"out.po"});
    }
    EXPECT_EQ(ReadFile(dir / "old.po"), catalogs.oldCatalog);
    EXPECT_EQ(ReadFile(dir / "new.po"), catalogs.newCatalog);
}

// CTest runs this under strace, which makes the system call named in
// QUILLMERE_FAULT fail with EIO in this process (not in msgmerge): the
// failures of fsync, link and rename that a local disk seldom gives.
TEST_F(MergeTest, TheProgramsOwnWriteFailingAtEachStepIsReported)
{
    const char* fault = std::getenv("QUILLMERE_FAULT");
    if (!fault)
        GTEST_SKIP() << "run by the InjectedFault tests, under strace";
    // The later steps of writing in place come after the output has changed.
    const std::string step = fault;
    const bool inPlace = step.find("in place") != std::string::npos;
    const bool outputKept = step != "ftruncate in place" && step != "fsync in place";

    WriteInputs();
    WriteFile(dir / "out.po", kPrecious);
    if (inPlace)
    {
        ASSERT_EQ(link((dir / "out.po").c_str(), (dir / "backup.po").c_str()), 0);
    }
    const std::vector<std::string> names = dir.Names();

    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectOneFailure("could not be written: Input/output error.");
    EXPECT_EQ(dir.Names(), names);
    if (outputKept)
    {
        EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
    }
    EXPECT_EQ(ReadFile(dir / "old.po"), kOldPo);
    EXPECT_EQ(ReadFile(dir / "new.po"), kNewPo);
}

// An output that takes its data slowly (a FIFO or a terminal whose reader has
// stopped reading) keeps the merge waiting once msgmerge is done; Cancel
// still ends it at once, with nothing said and nothing else changed.
TEST_F(MergeTest, CancelWhileTheOutputsReaderStallsEndsTheMergeAtOnce)
{
    const CatalogPair catalogs = WriteInputs(2000);

    struct Case
    {
        const char* what;
        // Makes the output and returns its reader's descriptor, never read.
        std::function<int(const TempDir&, std::string& out)> setUp;
    };
    const Case cases[] = {
        {"FIFO",
         [](const TempDir& d, std::string& out)
         {
             out = d / "out.po";
             mkfifo(out.c_str(), 0644);
             return open(out.c_str(), O_RDONLY | O_NONBLOCK);
         }},
        {"terminal",
         [](const TempDir&, std::string& out)
         {
             const int master = posix_openpt(O_RDWR | O_NOCTTY);
             if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
                 out = ptsname(master);
             return master;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        TempDir d;
        std::string out;
        int reader = c.setUp(d, out);
        ASSERT_GE(reader, 0);
        const Identity before = IdentityOf(out);

        ShowOnScreen(dlg);
        wxStopWatch clock;
        bool cancelled = false;
        ProgressWatch watch(
            [&](const ProgressShown& shown)
            {
                // Once it says it is writing: waiting for the reader.
                if (!cancelled && shown.said.StartsWith("Writing"))
                {
                    cancelled = true;
                    PressButton(shown.cancel);
                }
                // Should Cancel not work, the reader leaving ends the test.
                if (clock.Time() > 20000 && reader >= 0)
                    close(reader), reader = -1;
            });
        Merge(dir / "old.po", dir / "new.po", U(out));
        watch.Stop();
        dlg.Hide();
        const Identity after = IdentityOf(out);
        const bool readerStayed = reader >= 0;
        if (reader >= 0)
            close(reader);

        ASSERT_TRUE(cancelled) << "no progress window said it was writing";
        EXPECT_TRUE(readerStayed) << "the merge ended only when the reader left, not on Cancel";
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(ProgressWindow(), nullptr);
        EXPECT_EQ(after, before);
        EXPECT_TRUE(dlg.IsEnabled());
    }
    EXPECT_EQ(ReadFile(dir / "old.po"), catalogs.oldCatalog);
    EXPECT_EQ(ReadFile(dir / "new.po"), catalogs.newCatalog);
}

namespace
{
// Runs as another user, unprivileged, for the life of the object; root can
// come back because it stays the saved user.
class AsUser
{
public:
    explicit AsUser(uid_t id) : m_groups(getgroups(0, nullptr))
    {
        getgroups(int(m_groups.size()), m_groups.data());
        m_ok = setgroups(0, nullptr) == 0 && setresgid(id, id, 0) == 0 && setresuid(id, id, 0) == 0;
    }
    ~AsUser()
    {
        if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0 ||
            setgroups(m_groups.size(), m_groups.data()) != 0)
            std::abort(); // the other tests cannot go on as someone else
    }
    bool Ok() const { return m_ok; }

private:
    std::vector<gid_t> m_groups;
    bool m_ok;
};
} // namespace

// An output of another user's keeps its owner, group and permissions:
// replaced where they can be kept, written into where not, as a redirection
// would write it.
TEST_F(MergeTest, AnotherUsersOutputKeepsItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of another user";
    const uid_t owner = 4711, merger = 4712;
    WriteInputs();
    const std::string merged = ReferenceMerge(dir / "old.po", dir / "new.po");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0); // the merging user reads the inputs

    struct Case
    {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        mode_t fileMode;
        bool asUser; // merged by an unprivileged user, not by root
    };
    const Case cases[] = {
        {"root merging into a user's private file", 0700, owner, 0600, false},
        {"a user merging into another's shared file in a sticky folder", 01777, 0, 0666, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        const std::string folder = dir / "folder", out = folder + "/out.po";
        std::filesystem::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        WriteFile(out, kPrecious);
        ASSERT_EQ(chown(out.c_str(), owner, owner), 0);
        ASSERT_EQ(chmod(out.c_str(), c.fileMode), 0);
        {
            std::unique_ptr<AsUser> user;
            if (c.asUser)
            {
                user = std::make_unique<AsUser>(merger);
                ASSERT_TRUE(user->Ok());
            }

            Merge(dir / "old.po", dir / "new.po", U(out));
        }

        ExpectFinished();
        EXPECT_TRUE(ReadFile(out) == merged);
        struct stat st = {};
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, owner);
        EXPECT_EQ(st.st_mode & 07777, c.fileMode);
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"out.po"});
    }
}
