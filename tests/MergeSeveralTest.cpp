// Several old catalogs merged from the dialog into the output folder, side by
// side, with one box for all.

#include "MergeFixture.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace
{
wxArrayString Paths(std::initializer_list<std::string> paths)
{
    wxArrayString list;
    for (const std::string& path : paths)
        list.push_back(U(path));
    return list;
}
} // namespace

// Each catalog merged into the folder under its own name, msgmerge's bytes;
// one that fails is named with its reason while the others merge, and the
// box then has the error icon and says how many were merged.
TEST_F(MergeTest, SeveralCatalogsMergeIntoTheOutputFolderWithOneBox)
{
    std::filesystem::create_directories(dir / "cat");
    std::filesystem::create_directories(dir / "out");
    WriteFile(dir / "cat/de.po", kOldPo);
    WriteFile(dir / "cat/fr.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);

    dlg.SetOldPaths(Paths({dir / "cat/de.po", dir / "cat/fr.po"}));
    dlg.m_pTextNewFileLoc->SetValue(U(dir / "new.po"));
    dlg.m_pTextSaveFileLoc->SetValue(U(dir / "out"));
    PressButton(dlg.m_pBtnOK);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    const wxString& message = boxes.boxes[0].message;
    const wxString line = ": 1 of 2 messages translated, 1 new message, 2 messages gone. All 3 "
                          "translations of the old catalog are in the output.";
    EXPECT_EQ(message, "Finished\n\nde.po" + line + "\nfr.po" + line);
    EXPECT_EQ(boxes.boxes[0].style, wxOK | wxHELP | wxCENTRE | wxICON_INFORMATION);
    EXPECT_NE(boxes.boxes[0].details.find("de.po\n2 messages: 1 translated"), wxString::npos)
        << boxes.boxes[0].details;
    for (const char* name : {"de.po", "fr.po"})
        EXPECT_TRUE(ReadFile(dir / (std::string("out/") + name)) ==
                    ReferenceMerge(dir / (std::string("cat/") + name), dir / "new.po"))
            << name;

    boxes.boxes.clear();
    WriteFile(dir / "out/de.po", kPrecious);
    dlg.SetOldPaths(Paths({dir / "cat/missing.po", dir / "cat/de.po"}));
    PressButton(dlg.m_pBtnOK);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].message.StartsWith(
        "1 of 2 catalogs merged\n\nmissing.po: not merged, left as it was: "))
        << boxes.boxes[0].message;
    EXPECT_EQ(boxes.boxes[0].style, wxOK | wxHELP | wxCENTRE | wxICON_ERROR);
    EXPECT_TRUE(ReadFile(dir / "out/de.po") == kMerged);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/missing.po"));
}

// What cannot be merged into a folder is said before anything runs: an
// output that is no folder, two old catalogs of the same name.
TEST_F(MergeTest, SeveralCatalogsNeedAFolderAndNamesOfTheirOwn)
{
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    WriteFile(dir / "a/de.po", kOldPo);
    WriteFile(dir / "b/de.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    dlg.m_pTextNewFileLoc->SetValue(U(dir / "new.po"));
    const struct
    {
        wxArrayString olds;
        std::string out;
        const char* says;
    } cases[] = {
        {Paths({dir / "a/de.po", dir / "b/de.po"}), dir / "a",
         "Two old catalogs are named \"de.po\""},
        {Paths({dir / "a/de.po", dir / "new.po"}), dir / "out.po",
         "With several old catalogs the output is a folder"},
    };
    for (const auto& c : cases)
    {
        boxes.boxes.clear();
        dlg.SetOldPaths(c.olds);
        dlg.m_pTextSaveFileLoc->SetValue(U(c.out));
        PressButton(dlg.m_pBtnOK);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].message.StartsWith(c.says)) << boxes.boxes[0].message;
        EXPECT_EQ(boxes.boxes[0].style, wxOK | wxCENTRE | wxICON_ERROR);
        EXPECT_EQ(ReadFile(dir / "a/de.po"), kOldPo);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.po"));
    }
}

// Cancel stops every running merge: a catalog merged by then stays merged,
// the one whose msgmerge still runs is exactly as it was, and the box says
// so, with a warning's icon; the progress window counts the catalogs done.
TEST_F(MergeTest, CancelOverSeveralCatalogsStopsEveryRunningMerge)
{
    std::filesystem::create_directories(dir / "cat");
    std::filesystem::create_directories(dir / "out");
    WriteFile(dir / "cat/de.po", kOldPo);
    WriteFile(dir / "cat/slow.po", kOldPo);
    WriteFile(dir / "new.po", kNewPo);
    WriteFile(dir / "out/slow.po", kPrecious);
#ifdef __WINDOWS__
    // The stand-in stalls for every catalog: both stay as they were.
    const auto fake = FakeMsgmerge::Standin("QUILLMERE_STANDIN_DELAY", "30000");
    const wxString doneWhenCancelled = "0 of 2 catalogs done";
#else
    const FakeMsgmerge fake(dir, "case \"$*\" in *slow.po*) printf ..... >&2; exec sleep 30;; "
                                 "esac\nexec /usr/bin/msgmerge \"$@\"");
    const wxString doneWhenCancelled = "1 of 2 catalogs done";
#endif
    ShowOnScreen(dlg);
    wxString said;
    ProgressWatch watch(
        [&](const ProgressShown& shown)
        {
            if (shown.said == doneWhenCancelled && shown.cancel->IsEnabled())
            {
                said = shown.said;
                PressButton(shown.cancel);
            }
        });
    dlg.SetOldPaths(Paths({dir / "cat/de.po", dir / "cat/slow.po"}));
    dlg.m_pTextNewFileLoc->SetValue(U(dir / "new.po"));
    dlg.m_pTextSaveFileLoc->SetValue(U(dir / "out"));
    PressButton(dlg.m_pBtnOK);
    watch.Stop();
    dlg.Hide();

    EXPECT_EQ(said, doneWhenCancelled);
    EXPECT_EQ(ProgressWindow(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].message.find("slow.po: stopped, left as it was."), wxString::npos)
        << boxes.boxes[0].message;
    // Stopped by the user, not failed.
    EXPECT_EQ(boxes.boxes[0].style, wxOK | wxHELP | wxCENTRE | wxICON_WARNING);
    EXPECT_EQ(ReadFile(dir / "out/slow.po"), kPrecious);
#ifdef __WINDOWS__
    EXPECT_FALSE(std::filesystem::exists(dir / "out/de.po"));
#else
    EXPECT_TRUE(boxes.boxes[0].message.StartsWith("1 of 2 catalogs merged\n\nde.po: "))
        << boxes.boxes[0].message;
    EXPECT_TRUE(ReadFile(dir / "out/de.po") == kMerged);
#endif
}
