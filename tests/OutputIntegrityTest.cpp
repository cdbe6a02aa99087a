// The output file when it is not a plain file, when the disk fills up and
// when the program's own writes fail: one box saying why, inputs and earlier
// output as they were, nothing left behind.

#include "MergeFixture.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace
{
const std::string kPrecious = "translations nobody must lose\n";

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
    const CatalogPair catalogs = GenerateCatalogs(2000);
    WriteFile(dir / "old.po", catalogs.oldCatalog);
    WriteFile(dir / "new.po", catalogs.newCatalog);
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
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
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
    const CatalogPair catalogs = GenerateCatalogs(20000);
    WriteFile(dir / "old.po", catalogs.oldCatalog);
    WriteFile(dir / "new.po", catalogs.newCatalog);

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

    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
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
