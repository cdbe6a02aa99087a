// The three paths: defaults from the product installation and the program's
// directory (or the user's documents) on the first run, the settings file
// after.

#include "Dlg_Quillmere.h"
#include "Folders.h"
#include "InstallRecord.h"
#include "SettingsStore.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

namespace
{
const char* const kDefaultCatalog = "UIStrings.po";

// The old row's further catalogs: OldPath holds the first, OldPath2,
// OldPath3, ... the others, in order.
wxString FurtherOldPathKey(size_t index)
{
    return wxString::Format("OldPath%zu", index + 1);
}

// The product's folder for the user-defined language, below its installation.
wxString LanguageFolderSuffix()
{
    wxString suffix = "\\Client\\Vantorel\\language\\zz_UD\\";
    suffix.Replace("\\", wxString(kPathSeparator));
    return suffix;
}

// An installed program keeps them in the user's own settings folder, whoever
// runs it: an administrator may write beside it, but every user would then
// read the administrator's paths. A portable copy or a build tree keeps them
// beside itself when the file is there or may be made there.
wxString SettingsFilePath()
{
    const wxString beside = GetAppDir() + kPathSeparator + "Quillmere.ini";
    if (!IsInstalled() && (wxFileExists(beside) || CanWriteIn(GetAppDir())))
        return beside;
    return GetUserSettingsDir() + kPathSeparator + "Quillmere.ini";
}
} // namespace

// One separator between the installation folder and the language folder,
// however the record ends the folder ("C:\Norvex\", "C:/Norvex/"); an empty
// value names no installation at all, as a missing record does.
bool CDlg_Quillmere::GetInstallPath(wxString& path)
{
    const InstallRecord record;
    if (!record.Exists())
        return false;
    wxString dir;
    const bool read = record.ReadInstallPath(dir);
    if (!read)
        // The framework's own words, so its translation too.
        wxLogError(wxGetTranslation("Can't read value of '%s'"), record.ValueName());
    else if (dir.empty())
        return false;
    while (!dir.empty() && (dir.Last() == kPathSeparator || dir.Last() == '/'))
        dir.RemoveLast();
    path += dir + LanguageFolderSuffix();
    return read;
}

void CDlg_Quillmere::SetDefaultPaths()
{
    wxString installPath;
    GetInstallPath(installPath);
    m_pTextOldFileLoc->SetValue(installPath + kDefaultCatalog);

    // Beside the program, or, for a program installed where its user may
    // not write (its settings are then in the user's folder), in the user's
    // documents: the framework reads the XDG user-dirs file, and falls back on
    // the home folder.
    const wxString folder = wxFileName(m_settingsPath).GetPath() == GetAppDir()
                                ? GetAppDir()
                                : wxStandardPaths::Get().GetDocumentsDir();
    const wxString catalog = folder + kPathSeparator + kDefaultCatalog;
    m_pTextNewFileLoc->SetValue(catalog);
    m_pTextSaveFileLoc->SetValue(catalog);
}

// A missing entry leaves its field empty: the user sees what was stored.
void CDlg_Quillmere::LoadPathsFromConfig()
{
    for (const PathRow& row : PathRows())
        (this->*row.field)->SetValue(m_pConfig->Read(row.settingsKey, wxString()));
    wxArrayString old = OldPaths();
    for (wxString path; m_pConfig->Read(FurtherOldPathKey(old.size()), &path);)
        old.push_back(path);
    SetOldPaths(old);
}

// The defaults, and with them the installation record, only when there are
// no stored paths.
void CDlg_Quillmere::InitPaths(bool stored)
{
    if (stored)
        LoadPathsFromConfig();
    else
        SetDefaultPaths();
}

// Run from the constructor, after the controls exist. Where the settings
// live is decided once, here.
void CDlg_Quillmere::InitPathSettings()
{
    m_settingsPath = SettingsFilePath();
    auto* store = new SettingsStore(m_settingsPath);
    m_pConfig = store;
    InitPaths(wxFileExists(m_settingsPath) && !store->Skipped());
}

// Deleting the store writes the file if a value changed; a failure is logged,
// and the framework shows it to the user.
void CDlg_Quillmere::SavePathsToConfig()
{
    const wxArrayString old = OldPaths();
    for (const PathRow& row : PathRows())
        m_pConfig->Write(row.settingsKey, row.field == &CDlg_Quillmere::m_pTextOldFileLoc
                                              ? old[0]
                                              : (this->*row.field)->GetValue());
    for (size_t i = 1; i < old.size(); ++i)
        m_pConfig->Write(FurtherOldPathKey(i), old[i]);
    // Fewer catalogs than before: the others' entries go.
    for (size_t i = old.size(); m_pConfig->HasEntry(FurtherOldPathKey(i)); ++i)
        m_pConfig->DeleteEntry(FurtherOldPathKey(i));
    delete m_pConfig;
    m_pConfig = nullptr;
}
