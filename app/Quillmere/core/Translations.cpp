#include "Translations.h"
#include "Folders.h"

#include <wx/arrstr.h>
#include <wx/translation.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

#include <clocale>
#include <cstring>

namespace
{
const char* const kDomain = "quillmere";

// GNU gettext, and with it GTK, prefers the languages listed in LANGUAGE to
// the locale's own, unless messages are in the C locale; the framework does
// not read it. The first listed language there is a catalog for wins;
// English needs none. Empty: the locale decides.
wxString LanguageFromList(const wxTranslations& translations)
{
#ifdef __UNIX__
    wxString list;
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!wxGetEnv("LANGUAGE", &list) || list.empty() || !messages ||
        std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        return wxString();
    const wxArrayString available = translations.GetAvailableTranslations(kDomain);
    for (const wxString& wanted : wxSplit(list, ':', '\0'))
    {
        if (wanted == "en" || wanted.StartsWith("en_"))
            return "en";
        for (const wxString& candidate : {wanted, wanted.BeforeFirst('_')})
            if (!candidate.empty() && available.Index(candidate) != wxNOT_FOUND)
                return candidate;
    }
#else
    (void)translations;
#endif
    return wxString();
}
} // namespace

// The catalogs are looked for beside the program (locale/<lang>/ on Windows,
// and in a build tree, where the build puts them), then where an installation
// under a prefix keeps them (share/locale), then where the framework itself
// looks (its own prefix's share/locale on Linux).
void UseUserLanguage()
{
    const wxString appDir = GetAppDir() + kPathSeparator;
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(appDir + "locale");
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(appDir + ".." + kPathSeparator + "share" +
                                                         kPathSeparator + "locale");
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations); // owns it, and the one it replaces
    const wxString listed = LanguageFromList(*translations);
    if (!listed.empty())
        translations->SetLanguage(listed);
    translations->AddStdCatalog();
    translations->AddCatalog(kDomain, wxLANGUAGE_ENGLISH_US);
}

wxLayoutDirection TextsLayoutDirection()
{
    wxTranslations* translations = wxTranslations::Get();
    const wxString language =
        translations ? translations->GetBestTranslation(kDomain, wxLANGUAGE_ENGLISH_US) : "";
    const wxLanguageInfo* info =
        language.empty() ? nullptr : wxUILocale::FindLanguageInfo(language);
    return info && info->LayoutDirection == wxLayout_RightToLeft ? wxLayout_RightToLeft
                                                                 : wxLayout_Default;
}
