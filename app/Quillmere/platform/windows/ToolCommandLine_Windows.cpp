// The command line that starts a tool on Windows: where the tool is, and its
// arguments as the tool will read them.

#include "ToolCommandLine_Windows.h"
#include "Folders.h"

#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <memory>

#include <windows.h>

namespace
{
// Quotes one argument so that the C runtime of the child splits it back out
// exactly: backslashes are doubled only where a quote follows them.
std::wstring Quote(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// Where the tool is: beside this program, then along the PATH, never in the
// current folder, where CreateProcess would look first (a Downloads folder,
// a shortcut's "Start in" may hold any msgmerge.exe). Empty: not found.
wxString FindTool(const wxString& program)
{
    const wxString name = program + ".exe";
    std::vector<wxString> dirs = {GetAppDir()};
    wxString path;
    if (wxGetEnv("PATH", &path))
        for (wxString dir : wxSplit(path, ';', '\0'))
        {
            dir.Replace("\"", "");
            // An empty or relative entry would name the current folder again.
            if (wxIsAbsolutePath(dir))
                dirs.push_back(dir);
        }
    for (wxString dir : dirs)
    {
        if (!dir.EndsWith("\\") && !dir.EndsWith("/"))
            dir += "\\";
        if (wxFileName::FileExists(dir + name))
            return dir + name;
    }
    return wxString();
}

// Whether the tool reads its command line as UTF-8, as the msgmerge.exe that
// comes with this program does (its manifest sets the UTF-8 code page).
// Otherwise Windows hands it the arguments in the system's ANSI code page.
bool ReadsUtf8(const wxString& tool)
{
    if (GetACP() == CP_UTF8)
        return true;
    // Windows before 10 version 1903 ignores that setting.
    int major = 0, minor = 0, build = 0;
    wxGetOsVersion(&major, &minor, &build);
    if (major < 10 || (major == 10 && build < 18362))
        return false;
    const HMODULE image = LoadLibraryExW(tool.wc_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image)
        return false;
    bool utf8 = false;
    if (const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
        if (const HGLOBAL loaded = LoadResource(image, found))
        {
            const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                                       SizeofResource(image, found));
            const size_t setting = manifest.find("activeCodePage");
            utf8 = setting != std::string::npos &&
                   manifest.find("UTF-8", setting) != std::string::npos;
        }
    FreeLibrary(image);
    return utf8;
}

// An argument as a tool that reads the ANSI code page gets it exactly: the
// argument itself if the code page has all its letters, else the path's
// short (8.3) name, where the file system keeps one. Empty: neither. Never a
// look-alike: Windows would pass Ł as L, and another file.
wxString InAnsiCodePage(const wxString& arg)
{
    auto fits = [](const wxString& text)
    {
        BOOL lost = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.wc_str(),
                                          int(text.length()), nullptr, 0, nullptr, &lost);
        return text.empty() || (n > 0 && !lost);
    };
    if (fits(arg))
        return arg;
    const DWORD size = 32768; // the longest path Windows has
    std::unique_ptr<wchar_t[]> shortName(new wchar_t[size]);
    const DWORD n = GetShortPathNameW(arg.wc_str(), shortName.get(), size);
    if (n > 0 && n < size && fits(shortName.get()))
        return shortName.get();
    return wxString();
}

} // namespace

bool ToolCommandLine(const wxString& program, const std::vector<wxString>& args, wxString& tool,
                     std::wstring& commandLine, ToolEnd& notStarted)
{
    tool = FindTool(program);
    if (tool.empty())
    {
        notStarted.how = ToolEnd::NotFound;
        return false;
    }
    const bool utf8 = ReadsUtf8(tool);
    // Started by its full path; its name alone begins its command line, as
    // a shell would give it, and its messages.
    commandLine = (program + ".exe").ToStdWstring();
    for (const wxString& arg : args)
    {
        const wxString passed = utf8 ? arg : InAnsiCodePage(arg);
        if (passed.empty() && !arg.empty())
        {
            notStarted.how = ToolEnd::ArgumentUnfit;
            notStarted.program = tool;
            notStarted.argument = arg;
            return false;
        }
        commandLine += L" " + Quote(passed.ToStdWstring());
    }
    return true;
}
