// The three paths: defaults from the product installation and the program's
// directory on the first run, the settings file beside the executable after.

#include "Dlg_Quillmere.h"
#include "Platform.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/textctrl.h>

namespace
{
const char* const kDefaultCatalog = "UIStrings.po";

// The product's folder for the user-defined language, below its installation.
wxString LanguageFolderSuffix()
{
    wxString suffix = "\\Client\\Vantorel\\language\\zz_UD\\";
    suffix.Replace("\\", wxString(kPathSeparator));
    return suffix;
}

wxString SettingsFilePath()
{
    return GetAppDir() + kPathSeparator + "Quillmere.ini";
}
} // namespace

bool CDlg_Quillmere::GetInstallPath(wxString& path)
{
    const InstallRecord record;
    if (!record.Exists())
        return false;
    const bool read = record.ReadInstallPath(path);
    path += LanguageFolderSuffix();
    return read;
}

void CDlg_Quillmere::SetDefaultPaths()
{
    wxString installPath;
    GetInstallPath(installPath);
    m_pTextOldFileLoc->SetValue(installPath + kDefaultCatalog);

    const wxString besideProgram = GetAppDir() + kPathSeparator + kDefaultCatalog;
    m_pTextNewFileLoc->SetValue(besideProgram);
    m_pTextSaveFileLoc->SetValue(besideProgram);
}

// A missing entry leaves its field empty: the user sees what was stored.
void CDlg_Quillmere::LoadPathsFromConfig()
{
    wxString oldPath, newPath, savePath;
    m_pConfig->Read("OldPath", &oldPath);
    m_pConfig->Read("NewPath", &newPath);
    m_pConfig->Read("SavePath", &savePath);
    m_pTextOldFileLoc->SetValue(oldPath);
    m_pTextNewFileLoc->SetValue(newPath);
    m_pTextSaveFileLoc->SetValue(savePath);
}

void CDlg_Quillmere::InitPaths()
{
    if (wxFileExists(SettingsFilePath()))
        LoadPathsFromConfig();
    else
        SetDefaultPaths();
}

// Run from the constructor, after the controls exist.
void CDlg_Quillmere::InitPathSettings()
{
    SetDefaultPaths();
    m_pConfig = new wxFileConfig(wxEmptyString, wxEmptyString, SettingsFilePath(), wxEmptyString,
                                 wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    InitPaths();
}

// Deleting the store writes the file (through a temporary file renamed over
// the old one, so it is never left half written); errors are the framework's
// to show.
void CDlg_Quillmere::SavePathsToConfig()
{
    m_pConfig->Write("OldPath", m_pTextOldFileLoc->GetValue());
    m_pConfig->Write("NewPath", m_pTextNewFileLoc->GetValue());
    m_pConfig->Write("SavePath", m_pTextSaveFileLoc->GetValue());
    delete m_pConfig;
    m_pConfig = nullptr;
}
