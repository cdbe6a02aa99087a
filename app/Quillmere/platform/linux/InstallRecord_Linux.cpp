#include "InstallRecord.h"

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

// XDG base-directory rules: the directories in XDG_CONFIG_DIRS, most important
// first, /etc/xdg when it is unset or empty.
InstallRecord::InstallRecord()
{
    wxString dirs;
    if (!wxGetEnv("XDG_CONFIG_DIRS", &dirs) || dirs.empty())
        dirs = "/etc/xdg";
    wxStringTokenizer tokens(dirs, ":", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens())
    {
        const wxString candidate = tokens.GetNextToken() + "/Norvex.conf";
        if (wxFileExists(candidate))
        {
            m_location = candidate;
            break;
        }
    }
}

bool InstallRecord::Exists() const
{
    return !m_location.empty();
}

bool InstallRecord::ReadInstallPath(wxString& dir) const
{
    wxLogNull quiet; // the caller says what went wrong
    wxFileInputStream in(m_location);
    if (!in.IsOk())
        return false;
    wxFileConfig record(in);
    return record.Read("INSTALL_PATH", &dir);
}

wxString InstallRecord::ValueName() const
{
    return m_location + ": INSTALL_PATH";
}
