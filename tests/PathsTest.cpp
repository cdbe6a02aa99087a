// Default paths, the installation record and the settings file.

#include "Dlg_Quillmere.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#ifdef __WINDOWS__
#include <wx/msw/registry.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace
{
#ifdef __WINDOWS__
const char* const kSep = "\\";
const char* const kEol = "\r\n";
#else
const char* const kSep = "/";
const char* const kEol = "\n";
#endif

std::string AppFile(const std::string& name)
{
    return TestAppDir() + kSep + name;
}

#ifdef __WINDOWS__
// The installation record as the product's 32-bit installer leaves it, or,
// with the 64-bit view, where only a 64-bit installer would.
void WriteRecord(const wxString& name, const wxString& value,
                 wxRegKey::WOW64ViewMode view = wxRegKey::WOW64ViewMode_32)
{
    wxRegKey key(wxRegKey::HKLM, "Software\\Norvex", view);
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.SetValue(name, value));
}

void RemoveRecord()
{
    for (auto view : {wxRegKey::WOW64ViewMode_32, wxRegKey::WOW64ViewMode_64})
    {
        wxRegKey key(wxRegKey::HKLM, "Software\\Norvex", view);
        if (key.Exists())
            key.DeleteSelf();
    }
}
#else
std::string Record()
{
    return TestXdgDir() + "/Norvex.conf";
}
#endif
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

#ifdef __WINDOWS__
const char* const kSuffix = "\\Client\\Vantorel\\language\\zz_UD\\";
#else
const char* const kSuffix = "/Client/Vantorel/language/zz_UD/";
#endif
} // namespace

TEST(Paths, FirstRunShowsTheDefaults)
{
    struct Case
    {
        const char* what;
        std::function<void()> record; // nullptr: no record at all
        std::string oldPath;
        std::string error; // how the logged error begins, if one is expected
    };
#ifdef __WINDOWS__
    const Case cases[] = {
        {"record present", [] { WriteRecord("INSTALL_PATH", "C:\\Norvex Suite"); },
         std::string("C:\\Norvex Suite") + kSuffix + "UIStrings.po", ""},
        {"no record", nullptr, "UIStrings.po", ""},
        {"directory ending in a separator", [] { WriteRecord("INSTALL_PATH", "C:\\norvex\\"); },
         std::string("C:\\norvex\\") + kSuffix + "UIStrings.po", ""},
        {"record only in the 64-bit view",
         [] { WriteRecord("INSTALL_PATH", "C:\\Norvex64", wxRegKey::WOW64ViewMode_64); },
         "UIStrings.po", ""},
        {"record without a readable value", [] { WriteRecord("OTHER", "1"); },
         std::string(kSuffix) + "UIStrings.po",
         "Can't read value of 'HKLM\\Software\\Norvex\\INSTALL_PATH'"},
    };
#else
    const Case cases[] = {
        {"record present", [] { WriteFile(Record(), "INSTALL_PATH=/opt/Norvex Suite\n"); },
         std::string("/opt/Norvex Suite") + kSuffix + "UIStrings.po", ""},
        {"no record", nullptr, "UIStrings.po", ""},
        {"directory ending in a separator",
         [] { WriteFile(Record(), "INSTALL_PATH=/opt/norvex/\n"); },
         std::string("/opt/norvex/") + kSuffix + "UIStrings.po", ""},
        {"record without a readable value",
         [] { WriteFile(Record(), "OTHER=1\n[Group]\nINSTALL_PATH=/not/at/root\n"); },
         std::string(kSuffix) + "UIStrings.po",
         "Can't read value of '" + Record() + ": INSTALL_PATH'"},
    };
#endif
    const wxString besideProgram = U(AppFile("UIStrings.po"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
#ifdef __WINDOWS__
        RemoveRecord();
#else
        std::remove(Record().c_str());
#endif
        std::remove(AppFile("Quillmere.ini").c_str());
        LoggedErrors().clear();
        if (c.record)
            c.record();

        EXPECT_EQ(Shown(), (Fields{U(c.oldPath), besideProgram, besideProgram}));
        if (!c.error.empty())
        {
            ASSERT_FALSE(LoggedErrors().empty());
            EXPECT_TRUE(LoggedErrors()[0].StartsWith(U(c.error))) << LoggedErrors()[0];
        }
        else
            EXPECT_TRUE(LoggedErrors().empty());
    }
#ifdef __WINDOWS__
    RemoveRecord();
#endif
}

#ifndef __WINDOWS__
TEST(Paths, TheRecordIsTheFirstNorvexConfAlongXdgConfigDirs)
{
    for (const char* dir : {"a", "b", "c"})
        mkdir(AppFile(dir).c_str(), 0755);
    WriteFile(AppFile("b/Norvex.conf"), "INSTALL_PATH=/from/b\n");
    WriteFile(AppFile("c/Norvex.conf"), "INSTALL_PATH=/from/c\n");
    ScopedEnv dirs("XDG_CONFIG_DIRS", AppFile("a") + ":" + AppFile("b") + ":" + AppFile("c"));

    EXPECT_EQ(Shown().oldPath, U(std::string("/from/b") + kSuffix + "UIStrings.po"));
}
#endif

// With the platform's line ends, and backslashes doubled.
TEST(Paths, ClosingWritesTheThreeEntriesInOrder)
{
    Shown();
    wxString besideProgram = U(AppFile("UIStrings.po"));
    besideProgram.Replace("\\", "\\\\");
    EXPECT_EQ(U(ReadFile(AppFile("Quillmere.ini"))), "OldPath=UIStrings.po" + wxString(kEol) +
                                                         "NewPath=" + besideProgram + kEol +
                                                         "SavePath=" + besideProgram + kEol);
}

TEST(Paths, StoredPathsReadBackExactly)
{
    const Fields cases[] = {
        {"C:\\Norvex\\Client\\de\\UIStrings.po", "\\\\server\\share\\new.po", "D:\\out\\"},
        {" leading space.po", "trailing space.po ", "\"quoted\" and 'single'.po"},
        {U("/home/zoë/Übersetzungen/日本語.po"), "tab\there.po", "a=b;c#[d].po"},
        {"", "", ""},
        // What would otherwise pass for an environment reference.
        {"/po/dollar/$HOME.po", "${HOME}/x%PATH%y.po", "C:\\dir\\$x\\%y%\\$(HOME)\\${open.po"},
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
         std::string("OldPath=/po/old.po") + kEol + "NewPath=" + kEol + "SavePath=" + kEol},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFOldPath=/ü/alt.po\nNewPath=/ü/neu.po\nSavePath=/ü/aus.po\n",
         {U("/ü/alt.po"), U("/ü/neu.po"), U("/ü/aus.po")},
         ""},
        {"other entries",
         "; kept\nOldPath=/a.po\nNewPath=/b.po\nSavePath=/c.po\n[Window]\nx=1\n",
         {"/a.po", "/b.po", "/c.po"},
         ""},
        {"references written by hand",
         "OldPath=$QUILLMERE_TEST_HOME/alt.po\nNewPath=${QUILLMERE_TEST_HOME}/neu.po\n"
         "SavePath=/po/aus.po\n",
         {"/home/zoe/alt.po", "/home/zoe/neu.po", "/po/aus.po"},
         ""},
        {"a directory", "", {"UIStrings.po", besideProgram, besideProgram}, ""},
    };
    const ScopedEnv home("QUILLMERE_TEST_HOME", "/home/zoe");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoggedErrors().clear();
        if (c.ini.empty())
            std::filesystem::create_directory(AppFile("Quillmere.ini"));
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
            std::filesystem::remove(AppFile("Quillmere.ini"));
        }
        else
        {
            EXPECT_TRUE(LoggedErrors().empty());
            EXPECT_EQ(Shown(), c.shown) << "read again after being written back";
            std::remove(AppFile("Quillmere.ini").c_str());
        }
    }
}

#ifndef __WINDOWS__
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
#endif
