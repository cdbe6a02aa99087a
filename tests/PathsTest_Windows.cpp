// Paths on Windows: the record in the registry.

#include "PathsFixture.h"

#include <wx/msw/registry.h>

#include <cstdio>
#include <windows.h>

namespace
{
// The installation record as the product's 32-bit installer leaves it, or,
// with the 64-bit view, where only a 64-bit installer would.
void WriteRecord(const wxString& name, const wxString& value,
                 wxRegKey::WOW64ViewMode view = wxRegKey::WOW64ViewMode_32)
{
    wxRegKey key(wxRegKey::HKLM, "Software\\Norvex", view);
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.SetValue(name, value));
}
} // namespace

void RemoveRecord()
{
    for (auto view : {wxRegKey::WOW64ViewMode_32, wxRegKey::WOW64ViewMode_64})
    {
        wxRegKey key(wxRegKey::HKLM, "Software\\Norvex", view);
        if (key.Exists())
            key.DeleteSelf();
    }
}

void WriteUnreadableRecord()
{
    WriteRecord("OTHER", "1");
}

TEST(Paths, FirstRunShowsTheDefaults)
{
    const FirstRun cases[] = {
        {"record present", [] { WriteRecord("INSTALL_PATH", "C:\\Norvex Suite"); },
         std::string("C:\\Norvex Suite") + kSuffix + "UIStrings.po", ""},
        {"no record", nullptr, "UIStrings.po", ""},
        {"directory ending in a separator", [] { WriteRecord("INSTALL_PATH", "C:\\norvex\\"); },
         std::string("C:\\norvex") + kSuffix + "UIStrings.po", ""},
        {"directory ending in a slash", [] { WriteRecord("INSTALL_PATH", "C:/Norvex/"); },
         std::string("C:/Norvex") + kSuffix + "UIStrings.po", ""},
        {"empty value", [] { WriteRecord("INSTALL_PATH", ""); }, "UIStrings.po", ""},
        {"record only in the 64-bit view",
         [] { WriteRecord("INSTALL_PATH", "C:\\Norvex64", wxRegKey::WOW64ViewMode_64); },
         "UIStrings.po", ""},
        {"record without a readable value", WriteUnreadableRecord,
         std::string(kSuffix) + "UIStrings.po",
         "Can't read value of 'HKLM\\Software\\Norvex\\INSTALL_PATH'"},
    };
    for (const FirstRun& c : cases)
        ExpectFirstRun(c);
}

// A settings file saved in the ANSI code page (older Notepad's default), as
// it is in Western Europe (1252): its paths read as Notepad showed them, and
// read so again. What the program writes is UTF-8.
TEST(Paths, ASettingsFileInTheAnsiCodePageReadsAsNotepadWroteIt)
{
    ASSERT_EQ(GetACP(), 1252u) << "the code page this test's file is written in";
    const wxString folder = U("C:\\po\\\xC3\x9C"
                              "bersetzung \xE2\x80\x93 Entwurf\\");
    WriteFile(AppFile("Quillmere.ini"), "OldPath=C:\\po\\\xDC"
                                        "bersetzung \x96 Entwurf\\alt.po\r\n"
                                        "NewPath=C:\\po\\\xDC"
                                        "bersetzung \x96 Entwurf\\neu.pot\r\n"
                                        "SavePath=C:\\po\\caf\xE9.po\r\n");
    const Fields shown{folder + "alt.po", folder + "neu.pot", U("C:\\po\\caf\xC3\xA9.po")};

    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(Shown(), shown) << "read again";

    Store({shown.oldPath, shown.newPath, "C:\\po\\out.po"});
    EXPECT_EQ(ReadFile(AppFile("Quillmere.ini")), "OldPath=C:\\\\po\\\\\xC3\x9C"
                                                  "bersetzung \xE2\x80\x93 Entwurf\\\\alt.po\r\n"
                                                  "NewPath=C:\\\\po\\\\\xC3\x9C"
                                                  "bersetzung \xE2\x80\x93 Entwurf\\\\neu.pot\r\n"
                                                  "SavePath=C:\\\\po\\\\out.po\r\n");
    std::remove(AppFile("Quillmere.ini").c_str());
}
