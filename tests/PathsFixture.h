#ifndef PATHS_FIXTURE_H
#define PATHS_FIXTURE_H

// The dialog's three paths as the tests see them, and the product's
// installation record, which each platform keeps in its own way
// (PathsTest_Unix.cpp, PathsTest_Windows.cpp).

#include "Dlg_Quillmere.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <functional>
#include <ostream>
#include <string>

#ifdef __WINDOWS__
inline const char* const kSuffix = "\\Client\\Vantorel\\language\\zz_UD\\";
#else
inline const char* const kSuffix = "/Client/Vantorel/language/zz_UD/";
#endif

inline std::string AppFile(const std::string& name)
{
    return TestAppDir() + kSep + name;
}

struct Fields
{
    wxString oldPath, newPath, savePath;
    bool operator==(const Fields& o) const
    {
        return oldPath == o.oldPath && newPath == o.newPath && savePath == o.savePath;
    }
};

inline void PrintTo(const Fields& f, std::ostream* os)
{
    *os << "{old \"" << f.oldPath.utf8_str() << "\", new \"" << f.newPath.utf8_str()
        << "\", output \"" << f.savePath.utf8_str() << "\"}";
}

// What a fresh dialog shows; destroying it stores the fields again.
inline Fields Shown()
{
    CDlg_Quillmere dlg;
    return {dlg.m_pTextOldFileLoc->GetValue(), dlg.m_pTextNewFileLoc->GetValue(),
            dlg.m_pTextSaveFileLoc->GetValue()};
}

inline void Store(const Fields& f)
{
    CDlg_Quillmere dlg;
    dlg.m_pTextOldFileLoc->SetValue(f.oldPath);
    dlg.m_pTextNewFileLoc->SetValue(f.newPath);
    dlg.m_pTextSaveFileLoc->SetValue(f.savePath);
}

// The installation record: none, or one without a readable INSTALL_PATH.
void RemoveRecord();
void WriteUnreadableRecord();

// A first run: no settings file, the record as 'record' leaves it.
struct FirstRun
{
    const char* what;
    std::function<void()> record; // nullptr: no record at all
    std::string oldPath;
    std::string error; // how the one error reported begins, if one is expected
};

inline void ExpectFirstRun(const FirstRun& c)
{
    SCOPED_TRACE(c.what);
    RemoveRecord();
    std::remove(AppFile("Quillmere.ini").c_str());
    LoggedErrors().clear();
    if (c.record)
        c.record();

    const wxString besideProgram = U(AppFile("UIStrings.po"));
    EXPECT_EQ(Shown(), (Fields{U(c.oldPath), besideProgram, besideProgram}));
    if (!c.error.empty())
    {
        ASSERT_EQ(LoggedErrors().size(), 1u);
        EXPECT_TRUE(LoggedErrors()[0].StartsWith(U(c.error))) << LoggedErrors()[0];
    }
    else
        EXPECT_TRUE(LoggedErrors().empty());
    RemoveRecord();
}

#endif
