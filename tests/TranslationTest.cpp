// The program's texts in the user's language, where it has a catalog for it;
// English, byte for byte, everywhere else.

#include "CatalogCounter.h"
#include "Catalogs.h"
#include "Dlg_Quillmere.h"
#include "ReportBox.h"
#include "WindowSupport.h"
#include "Translations.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <utility>

namespace
{
struct Language
{
    const char* locale;
    const char* title;
    const char* labels[3];
    const char* merge;
    const char* exit;
    const char* failure; // with no output chosen
    const char* summary; // of kCounts
};

const CatalogCounts kCounts{2247, 1412, 835, 0, 1};

const Language kEnglish = {
    "C",
    "Merge Po file",
    {"Old .po file :", "New .po file :", "Output .po File:"},
    "&Merge",
    "E&xit",
    "Merge failed, please check your file path and content.\n\nNo output file is chosen.",
    "2247 messages: 1412 translated, 835 untranslated, 0 fuzzy. 1 obsolete entry kept.",
};

const Language kGerman = {
    "de_DE.UTF-8",
    "Po-Datei zusammenführen",
    {"Alte .po-Datei:", "Neue .po-Datei:", "Ausgabe-.po-Datei:"},
    "&Zusammenführen",
    "&Beenden",
    "Zusammenführen fehlgeschlagen, bitte prüfen Sie Dateipfad und Inhalt.\n\n"
    "Es ist keine Ausgabedatei gewählt.",
    "2.247 Meldungen: 1.412 übersetzt, 835 unübersetzt, 0 ungenau. 1 veralteter Eintrag "
    "behalten.",
};

// The tests' program dir is a fresh one (TestAppDir()); the catalogs are where
// the build put them, beside the real test program.
void UseLanguageWithTheBuildsCatalogs()
{
    const wxString real = wxStandardPaths::Get().wxStandardPaths::GetExecutablePath();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxFileName(real).GetPath() + "/locale");
    UseUserLanguage();
}

// The dialog, a failure box and the summary line, read in the language the
// program chose for itself.
void ExpectTexts(const Language& expected)
{
    CDlg_Quillmere dlg;
    EXPECT_EQ(dlg.GetTitle(), wxString::FromUTF8(expected.title));
    const wxStaticText* labels[] = {dlg.m_pLabelOldFile, dlg.m_pLabelNewFile, dlg.m_pLabelSaveFile};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(labels[i]->GetLabel(), wxString::FromUTF8(expected.labels[i]));
    EXPECT_EQ(dlg.m_pBtnOK->GetLabel(), wxString::FromUTF8(expected.merge));
    EXPECT_EQ(dlg.m_pBtnCancel->GetLabel(), wxString::FromUTF8(expected.exit));

    dlg.m_pTextSaveFileLoc->SetValue("");
    BoxRecorder boxes;
    dlg.DoMerge();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].message, wxString::FromUTF8(expected.failure));

    EXPECT_EQ(kCounts.Summary(), wxString::FromUTF8(expected.summary));
}
} // namespace

#ifndef __WINDOWS__
// Locales of our own (the system may have none), switched to one after the
// other; back in C, and English, at the end.
class Translations : public ::testing::Test
{
protected:
    // The locale for everything, numbers and texts, as LC_ALL sets it.
    void UseLocale(const std::string& name)
    {
        if (name != "C" && !wxFileExists(m_locales / name + "/LC_CTYPE"))
        {
            const std::string command = "localedef -i " + name.substr(0, name.find('.')) + " -f " +
                                        name.substr(name.find('.') + 1) + " '" +
                                        (m_locales / name) + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        m_all.reset();
        m_all = std::make_unique<ScopedEnv>("LC_ALL", name);
        ASSERT_TRUE(wxUILocale::UseLocaleName(name));
        UseLanguageWithTheBuildsCatalogs();
    }

    void TearDown() override
    {
        m_all.reset();
        wxUILocale::UseLocaleName("C");
        const ScopedEnv all("LC_ALL", "C");
        UseLanguageWithTheBuildsCatalogs();
    }

private:
    TempDir m_locales;
    ScopedEnv m_path{"LOCPATH", m_locales.Path()};
    ScopedEnv m_language{"LANGUAGE", ""};
    std::unique_ptr<ScopedEnv> m_all;
};

// A sample of the other languages, each found by its locale's name, a
// region's own catalog (pt_BR, zh_CN) included: the dialog's title.
TEST_F(Translations, TheDialogsTitleInASampleOfLanguages)
{
    for (const auto& [locale, title] :
         {std::pair("pt_BR.UTF-8", "Mesclar arquivo Po"), std::pair("zh_CN.UTF-8", "合并 Po 文件"),
          std::pair("ja_JP.UTF-8", "Po ファイルのマージ"), std::pair("ar_EG.UTF-8", "دمج ملف Po"),
          std::pair("ru_RU.UTF-8", "Объединить файл Po")})
    {
        SCOPED_TRACE(locale);
        UseLocale(locale);
        CDlg_Quillmere dlg;
        EXPECT_EQ(dlg.GetTitle(), wxString::FromUTF8(title));
    }
}

TEST_F(Translations, EachLocaleReadsInItsLanguage)
{
    const Language kFrench = {
        "fr_FR.UTF-8",
        "Fusionner un fichier Po",
        {"Ancien fichier .po\u00a0:", "Nouveau fichier .po\u00a0:", "Fichier .po de sortie\u00a0:"},
        "&Fusionner",
        "&Quitter",
        "La fusion a échoué, veuillez vérifier le chemin et le contenu des fichiers.\n\n"
        "Aucun fichier de sortie n'est choisi.",
        "2\u202f247 messages\u00a0: 1\u202f412 traduits, 835 non traduits, 0 approximatifs. "
        "1 entrée obsolète conservée.",
    };
    // A language the program has no catalog for: English, as in C.
    Language danish = kEnglish;
    danish.locale = "da_DK.UTF-8";
    danish.summary =
        "2.247 messages: 1.412 translated, 835 untranslated, 0 fuzzy. 1 obsolete entry kept.";

    for (const Language& row : {kEnglish, kGerman, kFrench, danish})
    {
        SCOPED_TRACE(row.locale);
        UseLocale(row.locale);
        ExpectTexts(row);
    }

    // LANGUAGE, read as GNU gettext reads it: its first language with a
    // catalog (English needing none) comes before the locale's.
    for (const auto& [list, title] :
         {std::pair("da:fr:de", "Fusionner un fichier Po"), std::pair("en_GB:fr", "Merge Po file"),
          std::pair("da", "Po-Datei zusammenführen")})
    {
        const ScopedEnv listed("LANGUAGE", list);
        UseLocale("de_DE.UTF-8");
        EXPECT_EQ(CDlg_Quillmere().GetTitle(), wxString::FromUTF8(title)) << "LANGUAGE=" << list;
    }
}

// One message, one obsolete entry, or several: German has two forms, and
// French counts 0 as one.
TEST_F(Translations, PluralFormsFollowTheCount)
{
    struct Case
    {
        const char* locale;
        CatalogCounts counts;
        const char* summary;
    };
    const Case cases[] = {
        {"de_DE.UTF-8",
         {1, 1, 0, 0, 0},
         "1 Meldung: 1 übersetzt, 0 unübersetzt, 0 ungenau. 0 veraltete Einträge behalten."},
        {"de_DE.UTF-8",
         {3, 1, 1, 1, 2},
         "3 Meldungen: 1 übersetzt, 1 unübersetzt, 1 ungenau. 2 veraltete Einträge behalten."},
        {"fr_FR.UTF-8",
         {1, 0, 1, 0, 0},
         "1 message\u00a0: 0 traduits, 1 non traduits, 0 approximatifs. 0 entrée obsolète "
         "conservée."},
        {"fr_FR.UTF-8",
         {2, 2, 0, 0, 5},
         "2 messages\u00a0: 2 traduits, 0 non traduits, 0 approximatifs. 5 entrées obsolètes "
         "conservées."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.summary);
        UseLocale(c.locale);
        EXPECT_EQ(c.counts.Summary(), wxString::FromUTF8(c.summary));
    }
}

namespace
{
// The languages po/LINGUAS lists.
std::vector<std::string> ListedLanguages()
{
    std::ifstream list(SOURCE_DIR "/../po/LINGUAS");
    std::vector<std::string> languages;
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#')
            languages.push_back(line);
    return languages;
}

// The box after a real merge, on screen: the width of the box and of its
// widest line, and its text with the lines joined.
struct ShownBox
{
    int width = 0, widestLine = 0;
    wxString words;
};

// After a merge of the catalogs in 'dir'.
ShownBox ShowFinishedBox(CDlg_Quillmere& dlg, const TempDir& dir)
{
    dlg.m_pTextOldFileLoc->SetValue(U(dir / "old.po"));
    dlg.m_pTextNewFileLoc->SetValue(U(dir / "new.po"));
    dlg.m_pTextSaveFileLoc->SetValue(U(dir / "out.po"));
    BoxRecorder::Box finished;
    {
        BoxRecorder boxes;
        dlg.DoMerge();
        if (boxes.boxes.size() == 1)
            finished = boxes.boxes[0];
    }
    EXPECT_EQ(finished.style & wxICON_INFORMATION, wxICON_INFORMATION) << finished.message;

    ReportBox box(&dlg, finished.message, finished.details, finished.style);
    ShownBox shown;
    box.CallAfter(
        [&]
        {
            shown.width = box.GetSize().x;
            for (wxWindow* child : box.GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child))
                {
                    shown.widestLine = std::max(shown.widestLine, text->GetSize().x);
                    shown.words << text->GetLabel() << "\n";
                }
            box.EndModal(wxID_OK);
        });
    box.ShowModal();
    // Its words, whatever lines they are on.
    EXPECT_EQ(wxStringTokenize(shown.words), wxStringTokenize(finished.message));
    return shown;
}
} // namespace

// In every language the dialog shows its labels and buttons whole, and the
// Finished box wraps its longer lines at the width of its details.
TEST_F(Translations, EveryLanguageFitsTheDialogAndTheFinishedBox)
{
    const std::vector<std::string> languages = ListedLanguages();
    ASSERT_GE(languages.size(), 15u);
    // A few thousand messages, for counts as long as real ones.
    TempDir dir;
    const CatalogPair catalogs = GenerateCatalogs(3000);
    WriteFile(dir / "old.po", catalogs.oldCatalog);
    WriteFile(dir / "new.po", catalogs.newCatalog);
    for (const std::string& language : languages)
    {
        SCOPED_TRACE(language);
        const ScopedEnv listed("LANGUAGE", language);
        UseLocale("de_DE.UTF-8");
        CDlg_Quillmere dlg;
        ASSERT_NE(dlg.GetTitle(), "Merge Po file");
        ShowOnScreen(dlg);
        for (wxControl* control : std::initializer_list<wxControl*>{
                 dlg.m_pLabelOldFile, dlg.m_pLabelNewFile, dlg.m_pLabelSaveFile, dlg.m_pBtnOK,
                 dlg.m_pBtnCancel, dlg.m_pBtnOldFileLoc})
            EXPECT_GE(control->GetSize().x, control->GetBestSize().x) << control->GetLabel();
        EXPECT_GE(dlg.GetClientSize().x, dlg.GetSizer()->GetMinSize().x);

        const ShownBox box = ShowFinishedBox(dlg, dir);
        EXPECT_LE(box.widestLine, dlg.FromDIP(520));
        EXPECT_LE(box.width, dlg.FromDIP(640));
        dlg.Hide();
    }
}

// A legacy German desktop: msgmerge says why a merge failed in German, in
// ISO-8859-1, and the box shows its words, and still the program's own.
TEST_F(Translations, MsgmergesReasonIsReadInTheSessionsCharset)
{
    UseLocale("de_DE.ISO-8859-1");
    TempDir dir;
    WriteFile(dir / "new.po", "msgid \"\"\nmsgstr \"\"\n");
    CDlg_Quillmere dlg;
    dlg.m_pTextOldFileLoc->SetValue(U(dir / "fehlt.po"));
    dlg.m_pTextNewFileLoc->SetValue(U(dir / "new.po"));
    dlg.m_pTextSaveFileLoc->SetValue(U(dir / "out.po"));
    BoxRecorder boxes;
    dlg.DoMerge();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const wxString& said = boxes.boxes[0].message;
    EXPECT_TRUE(said.StartsWith(U("Zusammenführen fehlgeschlagen"))) << said;
    EXPECT_NE(said.find(U("Öffnen der Datei »" + dir / "fehlt.po" + "«")), wxString::npos) << said;
}
#else
// Run by script/test-windows a second time, in a Wine whose user speaks German.
TEST(Translations, TheUsersInterfaceLanguageIsRead)
{
    wxString expected;
    if (!wxGetEnv("QUILLMERE_TEST_LANGUAGE", &expected))
        GTEST_SKIP() << "run by script/test-windows under a German Wine";
    ASSERT_EQ(expected, "de");
    // As the program starts: numbers, then texts in the user's language.
    ASSERT_TRUE(wxUILocale::UseDefault());
    UseLanguageWithTheBuildsCatalogs();
    ExpectTexts(kGerman);
}
#endif
