// Default paths, the installation record and the settings file.

#include "Dlg_Quillmere.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace
{
std::string AppFile(const std::string& name)
{
    return TestAppDir() + "/" + name;
}
std::string Record()
{
    return TestXdgDir() + "/Norvex.conf";
}
wxString U(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

struct Fields
{
    wxString oldPath, newPath, savePath;
    bool operator==(const Fields& o) const
    {
        return oldPath == o.oldPath && newPath == o.newPath && savePath == o.savePath;
    }
};

void PrintTo(const Fields& f, std::ostream* os)
{
    *os << "{old \"" << f.oldPath.utf8_str() << "\", new \"" << f.newPath.utf8_str()
        << "\", output \"" << f.savePath.utf8_str() << "\"}";
}

// What a fresh dialog shows; destroying it stores the fields again.
Fields Shown()
{
    CDlg_Quillmere dlg;
    return {dlg.m_pTextOldFileLoc->GetValue(), dlg.m_pTextNewFileLoc->GetValue(),
            dlg.m_pTextSaveFileLoc->GetValue()};
}

void Store(const Fields& f)
{
    CDlg_Quillmere dlg;
    dlg.m_pTextOldFileLoc->SetValue(f.oldPath);
    dlg.m_pTextNewFileLoc->SetValue(f.newPath);
    dlg.m_pTextSaveFileLoc->SetValue(f.savePath);
}

const char* const kSuffix = "/Client/Vantorel/language/zz_UD/";
} // namespace

TEST(Paths, FirstRunShowsTheDefaults)
{
    struct Case
    {
        const char* what;
        const char* record; // nullptr: no record at all
        std::string oldPath;
        bool error;
    };
    const Case cases[] = {
        {"record present", "INSTALL_PATH=/opt/Norvex Suite\n",
         std::string("/opt/Norvex Suite") + kSuffix + "UIStrings.po", false},
        {"no record", nullptr, "UIStrings.po", false},
        {"directory ending in a separator", "INSTALL_PATH=/opt/norvex/\n",
         std::string("/opt/norvex/") + kSuffix + "UIStrings.po", false},
        {"record without a readable value", "OTHER=1\n[Group]\nINSTALL_PATH=/not/at/root\n",
         std::string(kSuffix) + "UIStrings.po", true},
    };
    const wxString besideProgram = U(AppFile("UIStrings.po"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::remove(Record().c_str());
        std::remove(AppFile("Quillmere.ini").c_str());
        LoggedErrors().clear();
        if (c.record)
            WriteFile(Record(), c.record);

        EXPECT_EQ(Shown(), (Fields{U(c.oldPath), besideProgram, besideProgram}));
        if (c.error)
        {
            ASSERT_FALSE(LoggedErrors().empty());
            EXPECT_EQ(LoggedErrors()[0], U("Can't read value of '" + Record() + ": INSTALL_PATH'"));
        }
        else
            EXPECT_TRUE(LoggedErrors().empty());
    }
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

TEST(Paths, ClosingWritesTheThreeEntriesInOrder)
{
    Shown();
    const std::string besideProgram = AppFile("UIStrings.po");
    EXPECT_EQ(ReadFile(AppFile("Quillmere.ini")), "OldPath=UIStrings.po\nNewPath=" + besideProgram +
                                                      "\nSavePath=" + besideProgram + "\n");
}

TEST(Paths, StoredPathsReadBackExactly)
{
    const Fields cases[] = {
        {"C:\\Norvex\\Client\\de\\UIStrings.po", "\\\\server\\share\\new.po", "D:\\out\\"},
        {" leading space.po", "trailing space.po ", "\"quoted\" and 'single'.po"},
        {U("/home/zoë/Übersetzungen/日本語.po"), "tab\there.po", "a=b;c#[d].po"},
        {"", "", ""},
    };
    for (const Fields& f : cases)
    {
        Store(f);
        EXPECT_EQ(Shown(), f);
    }
}

#ifdef __linux__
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
#endif

TEST(Paths, SettingsFilesAsTheyMayBeFound)
{
    const wxString besideProgram = U(AppFile("UIStrings.po"));
    struct Case
    {
        const char* what;
        std::string ini; // empty: the settings file is a directory
        Fields shown;
        std::string storedAfter;
    };
    const Case cases[] = {
        {"only OldPath",
         "OldPath=/po/old.po\n",
         {"/po/old.po", "", ""},
         "OldPath=/po/old.po\nNewPath=\nSavePath=\n"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFOldPath=/ü/alt.po\nNewPath=/ü/neu.po\nSavePath=/ü/aus.po\n",
         {U("/ü/alt.po"), U("/ü/neu.po"), U("/ü/aus.po")},
         ""},
        {"other entries",
         "; kept\nOldPath=/a.po\nNewPath=/b.po\nSavePath=/c.po\n[Window]\nx=1\n",
         {"/a.po", "/b.po", "/c.po"},
         ""},
        {"a directory", "", {"UIStrings.po", besideProgram, besideProgram}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoggedErrors().clear();
        if (c.ini.empty())
            mkdir(AppFile("Quillmere.ini").c_str(), 0755);
        else
            WriteFile(AppFile("Quillmere.ini"), c.ini);

        EXPECT_EQ(Shown(), c.shown);
        if (!c.storedAfter.empty())
        {
            EXPECT_EQ(ReadFile(AppFile("Quillmere.ini")), c.storedAfter);
        }
        if (c.ini.empty())
        {
            EXPECT_FALSE(LoggedErrors().empty()) << "the failed write must be reported";
            rmdir(AppFile("Quillmere.ini").c_str());
        }
        else
        {
            EXPECT_TRUE(LoggedErrors().empty());
            EXPECT_EQ(Shown(), c.shown) << "read again after being written back";
            std::remove(AppFile("Quillmere.ini").c_str());
        }
    }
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
