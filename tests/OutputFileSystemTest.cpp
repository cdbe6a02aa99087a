// What the file system and the session bring to the output on Linux: what
// describes a file besides its bytes, paths as long as a path may be, files
// mounted in place, a file-size limit, a /tmp that takes nothing. Each ends
// in the merge asked for, or one true reason with everything as it was.

#include "MergeFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// A file's extended attributes, its access control list among them, by name.
std::map<std::string, std::string> Attributes(const std::string& path)
{
    std::map<std::string, std::string> found;
    char names[4096];
    const ssize_t size = listxattr(path.c_str(), names, sizeof names);
    for (const char* name = names; size > 0 && name < names + size; name += strlen(name) + 1)
    {
        char value[4096];
        const ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
        found[name] = std::string(value, length > 0 ? length : 0);
    }
    return found;
}

// An access control list as the kernel stores it: the owner, the group and
// others with the mode's permissions, the user nobody with read and write,
// and the mask.
std::string AccessControlList(unsigned owner, unsigned group, unsigned other)
{
    struct Entry
    {
        uint16_t tag, permissions;
        uint32_t id;
    };
    const uint32_t none = 0xffffffff;
    const Entry entries[] = {{0x01, uint16_t(owner), none},
                             {0x02, 6, 65534},
                             {0x04, uint16_t(group), none},
                             {0x10, 6, none},
                             {0x20, uint16_t(other), none}};
    std::string list(4, '\0');
    list[0] = 2; // the format's version
    list.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return list;
}

// Gives the file mode 660, the group mail, read only for the group with
// write for nobody through the list, and where it was downloaded from.
void Describe(const std::string& path)
{
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);
    // The group mail, where the test may give it.
    ASSERT_EQ(chown(path.c_str(), getuid(), getuid() == 0 ? 8 : getgid()), 0);
    const std::string list = AccessControlList(6, 4, 0);
    ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0), 0)
        << strerror(errno);
    const std::string origin = "https://translations.example.org/de.po";
    ASSERT_EQ(setxattr(path.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0), 0)
        << strerror(errno);
}

struct Description
{
    ino_t inode;
    mode_t mode;
    uid_t owner;
    gid_t group;
    std::map<std::string, std::string> attributes;
};

Description DescriptionOf(const std::string& path)
{
    struct stat st = {};
    stat(path.c_str(), &st);
    return {st.st_ino, st.st_mode, st.st_uid, st.st_gid, Attributes(path)};
}

// Lowers this process's file-size limit (ulimit -f) for the life of the
// object.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        const struct rlimit lower = {bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    struct rlimit m_old;
};

// Mounting needs a mount namespace of the test's own, where nothing it
// mounts is seen outside: ctest runs these under unshare.
bool InPrivateMounts()
{
    return std::getenv("QUILLMERE_PRIVATE_MOUNTS") != nullptr;
}
} // namespace

// Replaced, the output and the settings file keep their mode, owner, group,
// access control list and attributes. Where one cannot be given to the new
// file (the InjectedFault.fsetxattr run makes each attempt fail), the file is
// written in place instead, and keeps them all the same.
TEST_F(MergeTest, AReplacedFileKeepsWhatDescribesIt)
{
    const char* fault = std::getenv("QUILLMERE_FAULT");
    const bool inPlace = fault && std::string(fault) == "fsetxattr";
    WriteInputs();
    WriteFile(dir / "out.po", kPrecious);
    Describe(dir / "out.po");
    const Description output = DescriptionOf(dir / "out.po");
    ASSERT_EQ(output.mode & 0777, 0660u) << "the group's bits are the list's mask";
    ASSERT_EQ(output.attributes.size(), 2u);

    Merge(U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po"));

    ExpectFinished();
    EXPECT_EQ(ReadFile(dir / "out.po"), kMerged);
    const Description merged = DescriptionOf(dir / "out.po");
    EXPECT_EQ(merged.inode == output.inode, inPlace);
    EXPECT_EQ(merged.mode, output.mode);
    EXPECT_EQ(merged.group, output.group);
    EXPECT_EQ(merged.attributes, output.attributes);

    const std::string settings = TestAppDir() + "/Quillmere.ini";
    WriteFile(settings, "OldPath=/po/old.po\nNewPath=/po/new.po\nSavePath=/po/out.po\n");
    Describe(settings);
    const Description before = DescriptionOf(settings);
    {
        CDlg_Quillmere again;
        again.m_pTextSaveFileLoc->SetValue("/po/merged.po");
    }
    EXPECT_EQ(ReadFile(settings),
              "OldPath=/po/old.po\nNewPath=/po/new.po\nSavePath=/po/merged.po\n");
    const Description after = DescriptionOf(settings);
    EXPECT_EQ(after.inode == before.inode, inPlace);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.attributes, before.attributes);
}

// Whatever a redirection writes, so does the merge: an output whose path is
// as long as a path may be, new or replaced.
TEST_F(MergeTest, AnOutputPathOfTheGreatestLengthIsWritten)
{
    WriteInputs();
    // Folders of 200 letters and one that makes up the rest, then a name
    // shorter than that of any pending file beside it.
    std::string out = dir.Path();
    const std::string name = "out.po";
    while (PATH_MAX - 1 - out.size() > 201 + 10 + 1 + name.size())
    {
        out += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    }
    out += "/" + std::string(PATH_MAX - 1 - out.size() - 2 - name.size(), 'd');
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    out += "/" + name;
    ASSERT_EQ(out.size(), size_t(PATH_MAX - 1));

    for (const char* state : {"new", "replaced"})
    {
        SCOPED_TRACE(state);
        boxes.boxes.clear();
        Merge("old.po", "new.po", U(out));
        ExpectFinished();
        EXPECT_EQ(ReadFile(out), kMerged);
        EXPECT_EQ(NamesIn(out.substr(0, out.rfind('/'))).size(), 1u) << "nothing left behind";
    }
}

// A session's file-size limit (ulimit -f) that the merged catalog would
// exceed is an error like a full disk: said in those words, the output as it
// was, whether it was to be replaced or written in place.
TEST_F(MergeTest, AFileSizeLimitIsReportedAndTheOutputKept)
{
    WriteInputs(3000);
    WriteFile(dir / "out.po", kPrecious);
    for (const bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        boxes.boxes.clear();
        if (inPlace)
        {
            ASSERT_EQ(link((dir / "out.po").c_str(), (dir / "backup.po").c_str()), 0);
        }
        const std::vector<std::string> names = dir.Names();
        {
            const FileSizeLimit limit(64 * 1024);
            Merge("old.po", "new.po", "out.po");
        }
        ExpectOneFailure("could not be written: the file would exceed this session's file-size "
                         "limit.");
        EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
        EXPECT_EQ(dir.Names(), names);
    }
}

// A file mounted onto the output, as containers and sandboxes mount single
// files, cannot be replaced: it is written, as a redirection writes it.
TEST_F(MergeTest, AFileMountedOntoTheOutputIsWrittenInPlace)
{
    if (!InPrivateMounts())
        GTEST_SKIP() << "run by the PrivateMounts tests, under unshare";
    WriteInputs();
    WriteFile(dir / "mounted.po", kPrecious);
    WriteFile(dir / "out.po", "");
    ASSERT_EQ(
        mount((dir / "mounted.po").c_str(), (dir / "out.po").c_str(), nullptr, MS_BIND, nullptr), 0)
        << strerror(errno);

    Merge("old.po", "new.po", "out.po");

    ExpectFinished();
    EXPECT_EQ(ReadFile(dir / "out.po"), kMerged);
    EXPECT_EQ(ReadFile(dir / "mounted.po"), kMerged);
    EXPECT_EQ(umount((dir / "out.po").c_str()), 0);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"mounted.po", "new.po", "old.po", "out.po"}));
}

// The merge needs no room in /tmp: with it read-only or full, a merge still
// succeeds, and a failing one still says msgmerge's own words.
TEST_F(MergeTest, AReadOnlyOrFullTmpDoesNotMatter)
{
    if (!InPrivateMounts())
        GTEST_SKIP() << "run by the PrivateMounts tests, under unshare";
    WriteInputs();
    WriteFile(dir / "broken.po", "msgid \"unterminated\nmsgstr \"\"\n");
    for (const bool full : {false, true})
    {
        SCOPED_TRACE(full ? "full" : "read-only");
        // The test's folder is below /tmp: from here on it is reached by
        // relative names, through the working directory.
        ASSERT_EQ(mount("tmpfs", "/tmp", "tmpfs", full ? 0 : MS_RDONLY, "size=4k"), 0)
            << strerror(errno);
        if (full)
        {
            WriteFile("/tmp/filler", std::string(64 * 1024, 'x')); // as much as fits
        }

        boxes.boxes.clear();
        Merge("old.po", "new.po", "out.po");
        ExpectFinished();
        EXPECT_EQ(ReadFile("out.po"), kMerged);

        boxes.boxes.clear();
        Merge("broken.po", "new.po", "out.po");
        ExpectOneFailure("broken.po:2: end-of-line within string");
        EXPECT_EQ(ReadFile("out.po"), kMerged);

        ASSERT_EQ(umount("/tmp"), 0);
    }
}
