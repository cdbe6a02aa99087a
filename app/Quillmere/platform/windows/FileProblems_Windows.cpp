#include "FileProblems.h"

#include <windows.h>

#include <algorithm>

namespace
{
// The names Windows keeps for its devices, as it matches them: CON, PRN,
// AUX, NUL, and COM or LPT with a digit from 1 to 9 (or a superscript 1, 2
// or 3), in any case.
bool IsDeviceName(const wxString& name)
{
    const wxString upper = name.Upper();
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    const wxString digits = L"123456789\u00B9\u00B2\u00B3";
    return upper.length() == 4 && (upper.StartsWith("COM") || upper.StartsWith("LPT")) &&
           digits.Find(upper[3]) != wxNOT_FOUND;
}
} // namespace

// Windows takes a path for a device, in any folder, when its last part up to
// the first dot or colon, less trailing spaces, is a device's name: nul.po,
// "nul .po" and AUX.tar.gz are the devices NUL and AUX, and a catalog written
// there is gone. A path to a server (\\server\share\...) or in the device
// namespace (\\?\..., \\.\...) is taken as written.
bool FileNameAllowed(const wxString& path, FileError& error)
{
    if (path.StartsWith("\\\\") || path.StartsWith("//"))
        return true;
    wxString name = path.AfterLast('\\').AfterLast('/');
    if (name == path && name.length() >= 2 && name[1] == ':')
        name.erase(0, 2); // C:nul.po, in the current folder of drive C:
    name.Truncate(std::min(name.find_first_of(".:"), name.length()));
    while (name.EndsWith(" "))
        name.RemoveLast();
    if (!IsDeviceName(name))
        return true;
    error = FileError();
    error.kind = FileError::DeviceName;
    error.name = name.Upper();
    return false;
}

// Opening it as a tool does, sharing it every way, tells a file that another
// program keeps to itself.
bool HeldByAnother(const wxString& path)
{
    const HANDLE file = CreateFileW(path.wc_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
    {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}
