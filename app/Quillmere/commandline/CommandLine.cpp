// The command line's words: the commands, their paths and options, and the
// usage.

#include "CommandLine.h"
#include "Console.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <set>

namespace
{
const char kUsage[] = "quillmere merge OLD NEW OUTPUT\n"
                      "quillmere update [--output-dir DIR] TEMPLATE CATALOG_OR_FOLDER...\n"
                      "quillmere --help | --version\n";

// "Usage:" in the user's language, the forms indented under it: aligned
// after it, they would need its width in columns, which its characters'
// count does not give in every script.
wxString Usage()
{
    // TRANSLATORS: above the command's forms, which stay in English.
    wxString usage = _("Usage:") + "\n";
    for (const wxString& line : wxSplit(wxString(kUsage).Trim(), '\n'))
        usage << "  " << line << "\n";
    return usage;
}

ExitStatus Misused(const wxString& why)
{
    Write(ConsoleStream::Error, "quillmere: " + why + "\n" + Usage());
    return UsageError;
}

wxString Help()
{
    return Usage() + "\n" +
           // TRANSLATORS: the text of "quillmere --help" after the usage; the
           // command words, option names and the capitalized placeholders
           // stay in English, as typed; keep lines under 80 characters.
           _("Carries the translations of gettext catalogs over into newer ones with GNU\n"
             "gettext's msgmerge, and checks that none was lost. Without arguments,\n"
             "Quillmere opens its window.\n"
             "\n"
             "  merge OLD NEW OUTPUT    merge the old catalog with the new one into OUTPUT,\n"
             "                          as the window's Merge button does\n"
             "  update TEMPLATE CATALOG_OR_FOLDER...\n"
             "                          merge each catalog with the template into itself;\n"
             "                          a folder stands for the .po files in it; the\n"
             "                          catalogs are merged side by side\n"
             "  --output-dir DIR        write each merged catalog into DIR instead, under\n"
             "                          its own file name\n"
             "  --help                  show this text\n"
             "  --version               show the program's version\n"
             "\n"
             "A catalog is replaced only when its merge succeeded and every translation\n"
             "of the old catalog is in it; otherwise it is left as it was, and so is it\n"
             "when Ctrl+C stops the merges.\n"
             "\n"
             "Exit status: 0 when every catalog was merged, 1 when any was not, 2 for a\n"
             "usage error.\n");
}

// The arguments after the command: its paths, and the output folder where
// given. False, with the reason, for an option it does not know.
bool Split(const wxArrayString& args, bool takesFolder, std::vector<wxString>& paths,
           wxString& folder, wxString& why)
{
    bool options = true;
    for (size_t i = 1; i < args.size(); ++i)
    {
        const wxString& arg = args[i];
        wxString value;
        if (!options || !arg.StartsWith("-") || arg == "-")
            paths.push_back(arg);
        else if (arg == "--")
            options = false;
        else if (takesFolder && arg.StartsWith("--output-dir=", &value) && !value.empty())
            folder = value;
        else if (takesFolder && arg == "--output-dir" && i + 1 < args.size())
            folder = args[++i];
        else
        {
            // TRANSLATORS: %s is the option as typed, "--output-dir".
            const wxString needsFolder = _("the option %s needs a folder");
            // TRANSLATORS: %s is the option as typed, as in "--ouput-dir".
            const wxString unknown = _("unknown option %s");
            why = wxString::Format(arg.StartsWith("--output-dir") ? needsFolder : unknown,
                                   arg.BeforeFirst('='));
            return false;
        }
    }
    return true;
}

// The .po files in a folder, not in its sub-folders, by name.
std::vector<wxString> CatalogsIn(const wxString& folder)
{
    wxArrayString found;
    wxDir::GetAllFiles(folder, &found, "*.po", wxDIR_FILES);
    found.Sort();
    return {found.begin(), found.end()};
}

ExitStatus UpdateCommand(const wxArrayString& args)
{
    std::vector<wxString> paths;
    wxString folder, why;
    if (!Split(args, true, paths, folder, why))
        return Misused(why);
    if (paths.size() < 2)
        return Misused(_("update takes a template and at least one catalog or folder"));
    if (!folder.empty() && !wxDirExists(folder))
        // TRANSLATORS: %s is a path, as typed.
        return Misused(wxString::Format(_("\"%s\" is not a folder"), folder));
    std::vector<MergeBatch::Catalog> catalogs;
    std::set<wxString> outputs;
    for (auto path = paths.begin() + 1; path != paths.end(); ++path)
    {
        const bool isFolder = wxDirExists(*path);
        const std::vector<wxString> inFolder =
            isFolder ? CatalogsIn(*path) : std::vector<wxString>{*path};
        if (inFolder.empty())
            // TRANSLATORS: %s is a folder, as typed.
            return Misused(wxString::Format(_("\"%s\" holds no catalogs (.po files)"), *path));
        for (const wxString& catalog : inFolder)
        {
            const wxString out =
                folder.empty()
                    ? catalog
                    : wxFileName(folder, wxFileName(catalog).GetFullName()).GetFullPath();
            wxFileName absolute(out);
            absolute.MakeAbsolute();
            if (!outputs.insert(absolute.GetFullPath()).second)
                return Misused(wxString::Format(
                    // TRANSLATORS: %s is a file's path.
                    _("two catalogs would be merged into the same file, \"%s\""), out));
            catalogs.push_back({catalog, paths[0], out});
        }
    }
    return UpdateCatalogs(catalogs);
}

ExitStatus MergeCommand(const wxArrayString& args)
{
    std::vector<wxString> paths;
    wxString folder, why;
    if (!Split(args, false, paths, folder, why))
        return Misused(why);
    if (paths.size() != 3)
        return Misused(
            _("merge takes three paths: the old catalog, the new catalog and the output file"));
    return MergeOne({paths[0], paths[1], paths[2]});
}
} // namespace

int RunCommandLine(const wxArrayString& args, const wxString& notKept)
{
    // Writing to another file than the one named would be worse than not
    // merging.
    if (!notKept.empty())
        // TRANSLATORS: %s is a path, as typed, with a character that is not
        // in the charset file names are in.
        return Misused(wxString::Format(_("\"%s\" is not a name in the charset of file names here; "
                                          "rename the file, or use a locale whose charset has it"),
                                        notKept));
    const wxString& command = args[0];
    if (command == "merge")
        return MergeCommand(args);
    if (command == "update")
        return UpdateCommand(args);
    if (args.size() == 1 && (command == "--help" || command == "-h"))
    {
        Write(ConsoleStream::Out, Help());
        return AllMerged;
    }
    if (args.size() == 1 && command == "--version")
    {
        Write(ConsoleStream::Out, "Quillmere " QUILLMERE_VERSION "\n");
        return AllMerged;
    }
    // TRANSLATORS: %s is the command as typed, as in "udpate".
    return Misused(wxString::Format(_("unknown command \"%s\""), command));
}
