// Paths on Windows: the record in the registry.

#include "PathsFixture.h"

#include <wx/msw/registry.h>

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
