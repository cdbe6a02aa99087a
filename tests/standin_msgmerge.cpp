// A stand-in for GNU gettext's msgmerge, for the Windows tests (Debian has no
// Windows build of gettext) and, on every platform, the tool runner's own.
// It honours what the program relies on:
//   msgmerge --no-fuzzy-matching [--] OLD NEW
// writes a merged catalog to standard output (NEW's entries, each with OLD's
// translation where the msgid is the same, then OLD's other translations as
// obsolete entries; one-line msgid/msgstr entries only), reports errors on
// standard error, and ends with a non-zero status on failure. With QUILLMERE_STANDIN_ECHO set in
// its environment it writes its arguments instead, one a line in UTF-8, so that a test can see them
// arrive whole. QUILLMERE_STANDIN_DELAY=MS makes it slow, as a big merge is:
// it waits MS milliseconds before writing the first half of its output, and
// as long again before the rest; like msgmerge it reports progress on
// standard error, a dot for every ten messages, half of them before each
// wait. QUILLMERE_STANDIN_WAIT_FOR=FILE makes it wait, before its output,
// until that file exists (half a minute at the most).
// QUILLMERE_STANDIN_CUT_SHORT makes it end after the first half of its
// output, as a task manager ends a program, with status 0.
// QUILLMERE_STANDIN_DROP=MSGID makes it leave that message's translation out.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace
{
// The arguments in UTF-8, whatever the system's code page; built with
// STANDIN_ANSI, as a program without a UTF-8 manifest reads them, in the
// system's code page (then turned into UTF-8 to be echoed).
std::vector<std::string> Arguments(int argc, char** argv)
{
#if defined(_WIN32) && defined(STANDIN_ANSI)
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
    {
        wchar_t wide[32768];
        const int n = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, wide, 32768);
        char utf8[4 * 32768];
        WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr);
        args.push_back(utf8);
    }
    return args;
#elif defined(_WIN32)
    (void)argc, (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
    {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? size - 1 : 0, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &arg[0], size, nullptr, nullptr);
        args.push_back(arg);
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in)
    {
        std::cerr << "msgmerge: error while opening \"" << path
                  << "\" for reading: " << std::strerror(errno) << "\n";
        return false;
    }
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args = Arguments(argc, argv);
    if (std::getenv("QUILLMERE_STANDIN_ECHO"))
    {
        for (const std::string& arg : args)
            std::cout << arg << "\n";
        return 0;
    }
    if (args.empty() || args[0] != "--no-fuzzy-matching")
    {
        std::cerr << "msgmerge: expected --no-fuzzy-matching\n";
        return 2;
    }
    args.erase(args.begin());
    if (!args.empty() && args[0] == "--")
        args.erase(args.begin());
    if (args.size() != 2)
    {
        std::cerr << "msgmerge: expected exactly two input files\n";
        return 2;
    }

    std::vector<std::string> oldLines, newLines;
    if (!ReadLines(args[0], oldLines) || !ReadLines(args[1], newLines))
        return 1;

    std::map<std::string, std::string> translations;
    for (size_t i = 0; i + 1 < oldLines.size(); ++i)
        if (StartsWith(oldLines[i], "msgid ") && StartsWith(oldLines[i + 1], "msgstr "))
            translations[oldLines[i]] = oldLines[i + 1];

    const char* drop = std::getenv("QUILLMERE_STANDIN_DROP");
    if (drop)
        translations.erase("msgid \"" + std::string(drop) + "\"");
    std::string out;
    for (size_t i = 0; i < newLines.size(); ++i)
    {
        out += newLines[i] + "\n";
        const auto found = translations.find(newLines[i]);
        if (found != translations.end() && i + 1 < newLines.size() &&
            StartsWith(newLines[i + 1], "msgstr "))
        {
            out += found->second + "\n";
            translations.erase(found);
            ++i;
        }
    }
    for (const auto& [id, translation] : translations)
        if (id != "msgid \"\"" && translation != "msgstr \"\"")
            out += "\n#~ " + id + "\n#~ " + translation + "\n";
    if (const char* file = std::getenv("QUILLMERE_STANDIN_WAIT_FOR"))
        for (int i = 0; i < 600 && !std::filesystem::exists(std::filesystem::u8path(file)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const char* delay = std::getenv("QUILLMERE_STANDIN_DELAY");
    const auto pause = std::chrono::milliseconds(delay ? std::atoi(delay) : 0);
    const size_t half = out.size() / 2;
    size_t messages = 0;
    for (const std::string& line : newLines)
        messages += StartsWith(line, "msgid ");
    const std::string dots(messages / 10 / 2, '.');
    std::fputs(dots.c_str(), stderr);
    std::fflush(stderr);
    std::this_thread::sleep_for(pause);
    std::fwrite(out.data(), 1, half, stdout);
    std::fflush(stdout);
#ifdef _WIN32
    if (std::getenv("QUILLMERE_STANDIN_CUT_SHORT"))
        TerminateProcess(GetCurrentProcess(), 0);
#endif
    std::fputs(dots.c_str(), stderr);
    std::fflush(stderr);
    std::this_thread::sleep_for(pause);
    std::fwrite(out.data() + half, 1, out.size() - half, stdout);
    if (std::fflush(stdout) != 0)
    {
        std::cerr << "msgmerge: error while writing \"standard output\" file\n";
        return 1;
    }
    std::cerr << "... done.\n";
    return 0;
}
