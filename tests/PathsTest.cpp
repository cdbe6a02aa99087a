// Default paths, the installation record and the settings file: what holds
// on every platform. The record and the platform's own cases are in
// PathsTest_Unix.cpp and PathsTest_Windows.cpp.

#include "PathsFixture.h"

#include <cstdio>
#include <filesystem>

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
#ifdef __WINDOWS__
        {U("C:\\Users\\zoë\\Übersetzungen\\日本語.po"), "C:\\temp\\new.po", "a=b;c#[d].po"},
#else
        {U("/home/zoë/Übersetzungen/日本語.po"), "tab\there.po", "a=b;c#[d].po"},
#endif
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
    // Backslashes that escape nothing are the path's own.
#ifdef __WINDOWS__
        {"paths written by hand as Explorer shows them",
         "OldPath=C:\\po\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\\old."
         "po\n"
         "NewPath=C:\\temp\\new.po\nSavePath=\\\\server\\po\\out.po\n",
         {U("C:\\po\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\\old.po"),
          "C:\\temp\\new.po", "\\\\server\\po\\out.po"},
         ""},
#else
        {"a path written by hand with a backslash",
         "OldPath=/po/back\\slash.po\nNewPath=/po/tab\\tthere.po\nSavePath=/po/out.po\n",
         {"/po/back\\slash.po", "/po/tab\tthere.po", "/po/out.po"},
         ""},
#endif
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

// The record is read only when a default is needed, and then once: a record
// that cannot be read is reported once on the first run, and never again
// once the paths are stored.
TEST(Paths, AnUnreadableRecordIsReportedOnceAndOnlyWhenNeeded)
{
    WriteUnreadableRecord();

    Shown();
    EXPECT_EQ(LoggedErrors().size(), 1u);
    LoggedErrors().clear();
    Shown();
    EXPECT_TRUE(LoggedErrors().empty());
    RemoveRecord();
}

// Several old catalogs: OldPath the first, OldPath2, OldPath3 the others, in
// order, read back as they were, the field naming them; one chosen again
// (here the first, so that only the further entries change) leaves no
// further entry behind.
TEST(Paths, SeveralOldCatalogsAreKeptInOrderUntilOneIsChosen)
{
    const std::string eol = kEol;
    const std::string several = "OldPath=/po/de.po" + eol + "NewPath=/po/new.pot" + eol +
                                "SavePath=/po" + eol + "OldPath2=/other/fr.po" + eol +
                                "OldPath3=/po/ja.po" + eol;
    WriteFile(AppFile("Quillmere.ini"), several);
    {
        CDlg_Quillmere dlg;
        EXPECT_EQ(dlg.m_pTextOldFileLoc->GetValue(), "3 catalogs: de.po, fr.po, ja.po");
        EXPECT_EQ(dlg.m_pTextOldFileLoc->GetToolTipText(), "/po/de.po\n/other/fr.po\n/po/ja.po");
        const wxArrayString olds = dlg.OldPaths();
        EXPECT_EQ(std::vector<wxString>(olds.begin(), olds.end()),
                  (std::vector<wxString>{"/po/de.po", "/other/fr.po", "/po/ja.po"}));
    }
    EXPECT_EQ(ReadFile(AppFile("Quillmere.ini")), several);
    {
        CDlg_Quillmere dlg;
        dlg.m_pTextOldFileLoc->SetValue("/po/de.po");
        EXPECT_EQ(dlg.OldPaths().size(), 1u);
    }
    EXPECT_EQ(ReadFile(AppFile("Quillmere.ini")),
              "OldPath=/po/de.po" + eol + "NewPath=/po/new.pot" + eol + "SavePath=/po" + eol);
    std::remove(AppFile("Quillmere.ini").c_str());
}
