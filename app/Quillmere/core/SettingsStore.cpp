// The settings file: how its text is read and written.

#include "SettingsStore.h"
#include "AtomicFile.h"
#include "ErrorText.h"

#include <wx/arrstr.h>
#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdio>

namespace
{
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

// UTF-8 in which a byte that is not UTF-8 stands for itself (as a private-use
// character), as the framework reads file names in a UTF-8 session.
const wxMBConvUTF8 kBytesKept(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);

// Such bytes in the settings file come from a file's name (a path from an
// old archive, in ISO-8859-1 say): each run of them is read as the system
// reads file names, so that it reaches the file system as those bytes again.
wxString AsFileNames(const wxString& text)
{
    wxString result, run;
    auto endRun = [&]
    {
        const wxString name(run.mb_str(kBytesKept), *wxConvFileName);
        result += name.empty() ? run : name;
        run.clear();
    };
    for (const wxUniChar c : text)
    {
        if (c.GetValue() >= 0x100000 && c.GetValue() < 0x100100)
            run += c;
        else
        {
            if (!run.empty())
                endRun();
            result += c;
        }
    }
    if (!run.empty())
        endRun();
    return result;
}

// The file's own escapes, which the program writes: \\ and \", and, where a
// file name may hold a tab or a line break, \t, \n and \r.
#ifdef __WINDOWS__
const wxString kEscaped = "\\\"";
#else
const wxString kEscaped = "\\\"tnr";
#endif

// A path written into the file by hand as Explorer shows it (C:\po\old.po)
// has backslashes that escape nothing the program writes: in such a value
// every backslash is the path's own. (Written by the program, a value has no
// such backslash.)
wxString BackslashesKept(const wxString& line)
{
    const wxString start = wxString(line).Trim(false);
    const size_t equals = line.find('=');
    if (equals == wxString::npos || start.StartsWith("[") || start.StartsWith("#") ||
        start.StartsWith(";"))
        return line;
    wxString value = line.Mid(equals + 1);
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != '\\')
            continue;
        if (i + 1 < value.size() && kEscaped.Find(value[i + 1]) != wxNOT_FOUND)
        {
            ++i;
            continue;
        }
        value.Replace("\\", "\\\\");
        return line.Left(equals + 1) + value;
    }
    return line;
}

// Text without a byte-order mark: UTF-8, except for the bytes of file names
// that are not. On Windows a file that is not UTF-8 at all was saved in the
// ANSI code page (as older Notepad saves it), and reads in it.
wxString TextWithoutBom(const std::string& bytes)
{
#ifdef __WINDOWS__
    if (wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size()) == wxCONV_FAILED)
    {
        const wxString text(bytes.data(), wxConvLocal, bytes.size());
        if (!text.empty())
            return text;
    }
#endif
    return AsFileNames(wxString(bytes.data(), kBytesKept, bytes.size()));
}

// Larger than any settings file the program writes (three paths), but not
// so large that reading it would keep the window from opening.
const wxFileOffset kLargestRead = 1024 * 1024;

// The settings file's text. A byte-order mark selects its encoding, as the
// framework's own reading does (Notepad saves UTF-16, or UTF-8 with one). A
// file that cannot be read is reported by the framework.
wxString SettingsText(const wxString& path)
{
    wxFile file;
    if (!wxFileExists(path) || !file.Open(path) || file.Length() > kLargestRead)
        return wxString();
    std::string bytes(static_cast<size_t>(std::max<wxFileOffset>(file.Length(), 0)), '\0');
    if (file.Read(&bytes[0], bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return wxString();
    const wxString text = wxConvAuto::DetectBOM(bytes.data(), bytes.size()) != wxBOM_None
                              ? wxString(bytes.data(), wxConvAuto(), bytes.size())
                              : TextWithoutBom(bytes);
    wxString kept;
    for (const wxString& line : wxSplit(text, '\n', '\0'))
        kept << BackslashesKept(line) << '\n';
    return kept;
}
} // namespace

SettingsStore::SettingsStore(const wxString& path)
    : SettingsStore(path, wxStringInputStream(SettingsText(path)))
{
    const wxULongLong size = wxFileName::GetSize(path);
    m_skipped = size != wxInvalidSize && size > wxULongLong(kLargestRead);
    if (!m_skipped)
        return;
    // Not worth a box: it is some other file, which the paths replace at the
    // end.
    const wxString text =
        // TRANSLATORS: the file's path, then its size ("200 MB").
        wxString::Format(_("Quillmere: the settings file \"%s\" is not read: at "
                           "%s it cannot be one that Quillmere wrote. The "
                           "default paths are shown, and saved in its place."),
                         path, wxFileName::GetHumanReadableSize(size, wxString(), 0));
    std::fputs(text.utf8_str(), stderr);
    std::fputs("\n", stderr);
}

SettingsStore::SettingsStore(const wxString& path, wxStringInputStream&& text)
    : wxFileConfig(text, wxConvUTF8), m_path(path)
{
}

// The framework writes its file through a temporary one too, but removes the
// old file before renaming the new one into place: a program stopped between
// the two would lose the stored paths. This store renames over the old file,
// which replaces it in one step, and writes only when a value changed.
bool SettingsStore::Flush(bool WXUNUSED(currentOnly))
{
    // Saving also tells the base class that nothing is left to write: it
    // counts rewriting a value unchanged as a change.
    wxMemoryOutputStream text;
    Save(text, kBytesKept);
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
    FileError error;
    AtomicFile file;
    if (file.Create(m_path, error) &&
        file.Write(buffer.GetBufferStart(), buffer.GetIntPosition(), error) && file.Commit(error))
        return true;
    // TRANSLATORS: the settings file's path, then the system's reason.
    wxLogError(_("The paths could not be saved in \"%s\": %s."), m_path, FileErrorText(error));
    return false;
}

// A value gone is a change to save too.
bool SettingsStore::DeleteEntry(const wxString& key, bool deleteGroupIfEmpty)
{
    const bool deleted = wxFileConfig::DeleteEntry(key, deleteGroupIfEmpty);
    m_changed |= deleted;
    return deleted;
}

bool SettingsStore::DoWriteString(const wxString& key, const wxString& value)
{
    const wxString text = ProtectedFromExpansion(value);
    wxString stored;
    if (!wxFileConfig::DoReadString(key, &stored) || stored != text)
        m_changed = true;
    return wxFileConfig::DoWriteString(key, text);
}
