// Paths on Linux: the record along XDG_CONFIG_DIRS, and the settings file on
// a POSIX file system.

#include "PathsFixture.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string Record()
{
    return TestXdgDir() + "/Norvex.conf";
}

// What the program writes to its standard error while the object lives.
class StderrCapture
{
public:
    StderrCapture() : m_saved(dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        const int file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StderrCapture() { Restore(); }
    std::string Text()
    {
        Restore();
        return ReadFile(m_path);
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    TempDir m_dir;
    std::string m_path = m_dir / "stderr";
    int m_saved;
};
} // namespace

void RemoveRecord()
{
    std::remove(Record().c_str());
}

void WriteUnreadableRecord()
{
    WriteFile(Record(), "OTHER=1\n[Group]\nINSTALL_PATH=/not/at/root\n");
}

TEST(Paths, FirstRunShowsTheDefaults)
{
    const FirstRun cases[] = {
        {"record present", [] { WriteFile(Record(), "INSTALL_PATH=/opt/Norvex Suite\n"); },
         std::string("/opt/Norvex Suite") + kSuffix + "UIStrings.po", ""},
        {"no record", nullptr, "UIStrings.po", ""},
        {"directory ending in a separator",
         [] { WriteFile(Record(), "INSTALL_PATH=/opt/norvex/\n"); },
         std::string("/opt/norvex") + kSuffix + "UIStrings.po", ""},
        {"empty value", [] { WriteFile(Record(), "INSTALL_PATH=\n"); }, "UIStrings.po", ""},
        {"record without a readable value", WriteUnreadableRecord,
         std::string(kSuffix) + "UIStrings.po",
         "Can't read value of '" + Record() + ": INSTALL_PATH'"},
    };
    for (const FirstRun& c : cases)
        ExpectFirstRun(c);
}

TEST(Paths, TheRecordIsTheFirstNorvexConfAlongXdgConfigDirs)
{
    for (const char* dir : {"a", "b", "c"})
        mkdir(AppFile(dir).c_str(), 0755);
    WriteFile(AppFile("b/Norvex.conf"), "INSTALL_PATH=/from/b\n");
    WriteFile(AppFile("c/Norvex.conf"), "INSTALL_PATH=/from/c\n");
    ScopedEnv dirs("XDG_CONFIG_DIRS", AppFile("a") + ":" + AppFile("b") + ":" + AppFile("c"));

    EXPECT_EQ(Shown().oldPath, U(std::string("/from/b") + kSuffix + "UIStrings.po"));
}

// While the paths are saved, the name Quillmere.ini must never stand for a
// missing or half-written file: the new file arrives by rename, and nothing
// else happens to the name. Closing again without a change writes nothing.
TEST(Paths, TheSettingsFileIsReplacedInOneStep)
{
    Store({"/po/a.po", "/po/b.po", "/po/c.po"});
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    inotify_add_watch(watch, TestAppDir().c_str(),
                      IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO);

    Store({"/po/x.po", "/po/y.po", "/po/z.po"});
    EXPECT_EQ(Shown(), (Fields{"/po/x.po", "/po/y.po", "/po/z.po"}));

    std::vector<uint32_t> events;
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while ((n = read(watch, buffer, sizeof buffer)) > 0)
        for (char* p = buffer; p < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len && std::string(event->name) == "Quillmere.ini")
                events.push_back(event->mask);
            p += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(events, std::vector<uint32_t>{IN_MOVED_TO});
}

// A settings file that may be written is saved even where its folder may
// not be; one that may not be written is reported and keeps what it held.
TEST(Paths, AnUnwritableSettingsFileIsReportedAndKeepsThePreviousPaths)
{
    const Fields stored = {"/po/old.po", "/po/new.po", "/po/out.po"};
    const Fields changed = {"/elsewhere/old.po", "/elsewhere/new.po", "/elsewhere/out.po"};
    for (const bool fileLocked : {false, true})
    {
        SCOPED_TRACE(fileLocked ? "file and folder read-only" : "folder read-only");
        LoggedErrors().clear();
        Store(stored);
        const std::string ini = ReadFile(AppFile("Quillmere.ini"));
        {
            std::unique_ptr<ReadOnly> lockedFile;
            if (fileLocked)
                lockedFile = std::make_unique<ReadOnly>(AppFile("Quillmere.ini"));
            ReadOnly locked(TestAppDir());
            Store(changed);
        }
        EXPECT_EQ(LoggedErrors().empty(), !fileLocked);
        if (fileLocked)
        {
            EXPECT_EQ(ReadFile(AppFile("Quillmere.ini")), ini);
            EXPECT_EQ(Shown(), stored);
        }
        else
            EXPECT_EQ(Shown(), changed);
        EXPECT_EQ(access(AppFile("Quillmere.ini").c_str(), W_OK), 0);
    }
}

// Installed where its user may not write, the program keeps the settings in
// the user's own folder, made on the first save, with the first-run defaults
// until then; the folder beside it stays untouched.
TEST(Paths, WithoutASettingsFileInAReadOnlyFolderTheUsersFolderIsUsed)
{
    const std::string userFile = TestUserConfigDir() + "/Quillmere/Quillmere.ini";
    const Fields changed = {"/po/old.po", "/po/new.po", "/po/out.po"};
    const std::vector<std::string> before = NamesIn(TestAppDir());
    Fields first;
    {
        ReadOnly locked(TestAppDir());
        first = Shown();
        EXPECT_EQ(first.oldPath, "UIStrings.po");
        EXPECT_TRUE(Exists(userFile)) << "the defaults are not stored";
        Store(changed);
        EXPECT_EQ(Shown(), changed);
    }
    EXPECT_TRUE(LoggedErrors().empty());
    EXPECT_EQ(NamesIn(TestAppDir()), before);
    EXPECT_EQ(ReadFile(userFile), "OldPath=/po/old.po\nNewPath=/po/new.po\nSavePath=/po/out.po\n");
    struct stat st = {};
    stat((TestUserConfigDir() + "/Quillmere").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Once the folder may be written again, a file beside the program wins,
    // as in a build tree or a portable copy.
    WriteFile(AppFile("Quillmere.ini"), "OldPath=/beside.po\n");
    EXPECT_EQ(Shown().oldPath, "/beside.po");
}

// A file far larger than any settings file (random bytes, one endless line)
// is not read: the window opens with the defaults at once, standard error
// says why, and the file stays as it was until the paths are saved over it.
TEST(Paths, AFileFarLargerThanAnySettingsFileIsPassedOver)
{
    std::mt19937 random(31);
    std::string noise(2 * 1024 * 1024, '\0');
    for (char& c : noise)
        c = char(random());
    const std::pair<const char*, std::string> cases[] = {
        {"random bytes", noise},
        {"one long line", "OldPath=/po/" + std::string(2 * 1024 * 1024, 'x') + ".po\n"},
    };
    const wxString besideProgram = U(AppFile("UIStrings.po"));
    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE(what);
        RemoveRecord();
        WriteFile(AppFile("Quillmere.ini"), text);
        StderrCapture errors;
        {
            CDlg_Quillmere dlg;
            EXPECT_EQ((Fields{dlg.m_pTextOldFileLoc->GetValue(), dlg.m_pTextNewFileLoc->GetValue(),
                              dlg.m_pTextSaveFileLoc->GetValue()}),
                      (Fields{"UIStrings.po", besideProgram, besideProgram}));
            EXPECT_TRUE(ReadFile(AppFile("Quillmere.ini")) == text) << "changed while open";
        }
        EXPECT_NE(errors.Text().find("Quillmere: the settings file \"" + AppFile("Quillmere.ini") +
                                     "\" is not read: at 2 MB it cannot be one that Quillmere "
                                     "wrote."),
                  std::string::npos);
        EXPECT_EQ(ReadFile(AppFile("Quillmere.ini")),
                  "OldPath=UIStrings.po\nNewPath=" + AppFile("UIStrings.po") +
                      "\nSavePath=" + AppFile("UIStrings.po") + "\n");
    }
}
