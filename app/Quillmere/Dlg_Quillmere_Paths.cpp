// The three paths: defaults from the product installation and the program's
// directory (or the user's documents) on the first run, the settings file
// after.

#include "AtomicFile.h"
#include "Dlg_Quillmere.h"
#include "Platform.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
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

// Beside the executable when the file is there or may be made there
// (portable use, a build tree); otherwise, for a program installed where its
// user may not write, in the user's own settings folder.
wxString SettingsFilePath()
{
    const wxString beside = GetAppDir() + kPathSeparator + "Quillmere.ini";
    if (wxFileExists(beside) || CanWriteIn(GetAppDir()))
        return beside;
    return GetUserSettingsDir() + kPathSeparator + "Quillmere.ini";
}

// The framework expands $VAR references (and %VAR% on Windows) in what it
// reads, as a file written by hand expects. What the program stores is kept
// from that by a backslash before each '$' and '%', so that a path comes back
// exactly as it was chosen.
wxString ProtectedFromExpansion(const wxString& value)
{
    wxString stored;
    for (const wxUniChar c : value)
    {
        if (c == '$' || c == '%')
            stored += '\\';
        stored += c;
    }
    return stored;
}

// The framework writes its file through a temporary one too, but removes the
// old file before renaming the new one into place: a program stopped between
// the two would lose the stored paths. This store renames over the old file,
// which replaces it in one step, and writes only when a value changed.
class SettingsStore : public wxFileConfig
{
public:
    explicit SettingsStore(const wxString& path)
        : wxFileConfig(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE,
                       wxConvAuto()),
          m_path(path)
    {
    }

    // Runs before the base destructor, whose own flush then finds nothing
    // left to write.
    ~SettingsStore() override { Flush(); }

    bool Flush(bool WXUNUSED(currentOnly) = false) override
    {
        // Saving also tells the base class that nothing is left to write: it
        // counts rewriting a value unchanged as a change.
        wxMemoryOutputStream text;
        Save(text, wxConvUTF8);
        if (!m_changed)
            return true;
        m_changed = false;
        const wxStreamBuffer& buffer = *text.GetOutputStreamBuffer();

        // The user's settings folder is made on the first save.
        const wxString dir = wxFileName(m_path).GetPath();
        if (!wxDirExists(dir))
        {
            wxLogNull quiet; // a failure shows as the file's, below
            wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL);
        }
        wxString why;
        AtomicFile file;
        if (file.Create(m_path, why) &&
            file.Write(buffer.GetBufferStart(), buffer.GetIntPosition(), why) && file.Commit(why))
            return true;
        // TRANSLATORS: the settings file's path, then the system's reason.
        wxLogError(_("The paths could not be saved in \"%s\": %s."), m_path, why);
        return false;
    }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        const wxString text = ProtectedFromExpansion(value);
        wxString stored;
        if (!wxFileConfig::DoReadString(key, &stored) || stored != text)
            m_changed = true;
        return wxFileConfig::DoWriteString(key, text);
    }

private:
    wxString m_path;
    bool m_changed = false;
};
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
    wxString oldPath, newPath, savePath;
    m_pConfig->Read("OldPath", &oldPath);
    m_pConfig->Read("NewPath", &newPath);
    m_pConfig->Read("SavePath", &savePath);
    m_pTextOldFileLoc->SetValue(oldPath);
    m_pTextNewFileLoc->SetValue(newPath);
    m_pTextSaveFileLoc->SetValue(savePath);
}

// The defaults, and with them the installation record, only when there are
// no stored paths.
void CDlg_Quillmere::InitPaths()
{
    if (wxFileExists(m_settingsPath))
        LoadPathsFromConfig();
    else
        SetDefaultPaths();
}

// Run from the constructor, after the controls exist. Where the settings
// live is decided once, here.
void CDlg_Quillmere::InitPathSettings()
{
    m_settingsPath = SettingsFilePath();
    m_pConfig = new SettingsStore(m_settingsPath);
    InitPaths();
}

// Deleting the store writes the file if a value changed; a failure is logged,
// and the framework shows it to the user.
void CDlg_Quillmere::SavePathsToConfig()
{
    m_pConfig->Write("OldPath", m_pTextOldFileLoc->GetValue());
    m_pConfig->Write("NewPath", m_pTextNewFileLoc->GetValue());
    m_pConfig->Write("SavePath", m_pTextSaveFileLoc->GetValue());
    delete m_pConfig;
    m_pConfig = nullptr;
}
