#include "Translations.h"
#include "Platform.h"

#include <wx/translation.h>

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
    translations->AddStdCatalog();
    translations->AddCatalog("quillmere", wxLANGUAGE_ENGLISH_US);
}
