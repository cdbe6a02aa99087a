// Times the path the Merge button takes, against plain
// "msgmerge --no-fuzzy-matching old new > out" through the shell (on Windows
// "msgmerge.exe ... -o out", as the C runtime's text mode would change a
// redirected output), alternating the two, and measures how much the
// program's peak memory grows on a large merge. The program's merge runs in
// a GUI application with a window, as the dialog runs it: the progress
// window (shown once a merge takes half a second), its painting and its
// input all count. So it needs a display (script/bench gives it one of its
// own). Then a release's update: 40 catalogs merged with one template by
// "quillmere update", against a loop of msgmerge over them, one after another.

#include "Catalogs.h"
#include "MergeProgress.h"
#include "MergeTool.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef __WINDOWS__
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

#ifdef __WINDOWS__
// Windows keeps the peak working set and cannot reset it: the peak before the
// merge stands for the resident size then.
void ResetPeak() {}

long ResidentKb()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return long(counters.PeakWorkingSetSize / 1024);
}

long PeakKb()
{
    return ResidentKb();
}

// The program's console twin beside this one, run with 'args' to its end:
// its peak working set.
const char kPeakMeaning[] = "the program's peak working set";
long RunProgram(const std::vector<std::string>& args, int& status)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line =
        L"\"" + std::filesystem::path(self).parent_path().wstring() + L"\\Quillmere.com\"";
    for (const std::string& arg : args)
        line += L" \"" + std::filesystem::path(arg).wstring() + L"\"";
    // Its lines into NUL, as the loop's msgmerge errors go.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE null =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = null;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(null);
    if (!started)
    {
        status = -1;
        return 0;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    status = int(code);
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return long(counters.PeakWorkingSetSize / 1024);
}
#else
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// Writing 5 to clear_refs resets the peak (VmHWM) to the current resident size;
// the memory the earlier merges freed goes back to the system first, so that
// the growth is what one merge needs, not what it found already resident.
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

long ResidentKb()
{
    return StatusKb("VmRSS:");
}

long PeakKb()
{
    return StatusKb("VmHWM:");
}

// The program beside this one, run with 'args' to its end: the peak resident
// size Linux gives for it, which is its own or that of one of the msgmerge
// it waited for, whichever is larger.
const char kPeakMeaning[] = "peak resident size (the program or one msgmerge)";
long RunProgram(const std::vector<std::string>& args, int& status)
{
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Quillmere").string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int how = 0;
    struct rusage usage = {};
    if (pid < 0 || wait4(pid, &how, 0, &usage) != pid)
    {
        status = -1;
        return 0;
    }
    status = WIFEXITED(how) ? WEXITSTATUS(how) : -1;
    return usage.ru_maxrss;
}
#endif

struct Size
{
    int messages, runs;
};

std::string Read(const std::string& path)
{
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Times 'size.runs' merges of each kind and prints the medians. Which one
// goes first alternates, so that neither always gets a warm cache.
void Compare(const Size& size, const std::function<void()>& merge, const std::string& shellCommand)
{
    std::vector<double> ours, plain, ratios;
    for (int i = 0; i < size.runs; ++i)
    {
        double a = 0, b = 0;
        auto runOurs = [&] { a = Seconds(merge); };
        auto runPlain = [&] { b = Seconds([&] { std::system(shellCommand.c_str()); }); };
        if (i % 2)
            runOurs(), runPlain();
        else
            runPlain(), runOurs();
        ours.push_back(a);
        plain.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf("%9d %6d %12.4f %12.4f %8.3f\n", size.messages, size.runs, Median(ours),
                Median(plain), Median(ratios));
    std::fflush(stdout);
}

// A release: 40 catalogs and the template they are all merged with, in
// 'dir'. Real ones (coreutils', from QUILLMERE_REAL_CATALOGS) where given,
// generated ones of 2,000 messages otherwise.
std::vector<std::string> WriteRelease(const std::filesystem::path& dir, std::string& templ)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    const char* real = std::getenv("QUILLMERE_REAL_CATALOGS");
    if (real && fs::exists(fs::path(real) / "coreutils.pot"))
    {
        templ = (fs::path(real) / "coreutils.pot").string();
        for (const auto& entry : fs::directory_iterator(real))
            if (entry.path().extension() == ".po")
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        names.resize(std::min<size_t>(names.size(), 40));
        return names;
    }
    templ = (dir / "release.pot").string();
    for (int i = 0; i < 40; ++i)
    {
        const CatalogPair catalogs = GenerateCatalogs(2000);
        if (i == 0)
            Write(templ, catalogs.newCatalog);
        names.push_back((dir / ("lang" + std::to_string(i) + ".po")).string());
        Write(names.back(), catalogs.oldCatalog);
    }
    return names;
}

// The release's update by the program's command line (side by side on every
// core, the report and the proof included), against msgmerge run on one
// catalog after another, as a shell loop runs it; the program's peak memory.
void CompareUpdate(const std::filesystem::path& dir)
{
    namespace fs = std::filesystem;
    std::string templ;
    const std::vector<std::string> catalogs = WriteRelease(dir, templ);
    const fs::path ours = dir / "ours", loop = dir / "loop";
    fs::create_directories(ours);
    fs::create_directories(loop);
    std::vector<std::string> commands;
    for (const std::string& catalog : catalogs)
    {
        const std::string name = fs::path(catalog).filename().string();
#ifdef __WINDOWS__
        commands.push_back("msgmerge.exe --no-fuzzy-matching -o \"" + (loop / name).string() +
                           "\" \"" + catalog + "\" \"" + templ + "\" 2>NUL");
#else
        commands.push_back("msgmerge --no-fuzzy-matching '" + catalog + "' '" + templ + "' > '" +
                           (loop / name).string() + "' 2>/dev/null");
#endif
    }
    // The program's own command, as a release's script runs it.
    std::vector<std::string> args = {"update", "--output-dir", ours.string(), templ};
    args.insert(args.end(), catalogs.begin(), catalogs.end());
    int status = 0;
    long peak = 0;
    auto update = [&] { peak = std::max(peak, RunProgram(args, status)); };
    const int runs = 3;
    std::vector<double> ratios, program, plain;
    for (int i = 0; i < runs; ++i)
    {
        const double a = Seconds(update);
        const double b = Seconds(
            [&]
            {
                for (const std::string& command : commands)
                    std::system(command.c_str());
            });
        program.push_back(a);
        plain.push_back(b);
        ratios.push_back(a / b);
    }
    for (const std::string& catalog : catalogs)
    {
        const std::string name = fs::path(catalog).filename().string();
        if (Read((ours / name).string()) != Read((loop / name).string()))
            std::printf("  warning: the two outputs of %s differ\n", name.c_str());
    }
    if (status != 0)
        std::printf("  warning: quillmere update ended with status %d\n", status);
    std::printf("update of %zu catalogs (%s) by quillmere update on %u cores, %d runs: program "
                "%.2f s, msgmerge loop %.2f s, %s %ld MB, ratio %.3f\n",
                catalogs.size(), std::getenv("QUILLMERE_REAL_CATALOGS") ? "real" : "generated",
                std::max(1u, std::thread::hardware_concurrency()), runs, Median(program),
                Median(plain), kPeakMeaning, (peak + 1023) / 1024, Median(ratios));
    std::fflush(stdout);
}

// Runs the benchmark with 'parent' as the dialog's stand-in; the exit status.
int Bench(wxWindow* parent)
{
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("quillmere-bench-" + std::to_string(std::random_device{}()));
    fs::create_directory(dir);
    const std::string oldPo = (dir / "old.po").string(), newPo = (dir / "new.po").string();
    const std::string ourOut = (dir / "ours.po").string(), shellOut = (dir / "shell.po").string();
#ifdef __WINDOWS__
    const std::string shellCommand = "msgmerge.exe --no-fuzzy-matching -o \"" + shellOut + "\" \"" +
                                     oldPo + "\" \"" + newPo + "\" 2>NUL";
    const Size sizes[] = {{1000, 11}, {10000, 5}, {100000, 5}};
#else
    const std::string shellCommand =
        "msgmerge --no-fuzzy-matching " + oldPo + " " + newPo + " > " + shellOut + " 2>/dev/null";
    const Size sizes[] = {{1000, 31}, {10000, 15}, {100000, 21}};
#endif

    // As the Merge button runs it: counting what the output holds on the
    // way, with a progress window of its own.
    auto merge = [&]
    {
        Merge merge(oldPo, newPo, ourOut);
        MergeProgress progress(parent, ourOut);
        return progress.Run(merge, nullptr);
    };

    // Peak memory of this process during a 100k merge, measured first: the
    // memory later merges free stays resident for the next, which would hide
    // what one merge needs.
    {
        const CatalogPair catalogs = GenerateCatalogs(100000);
        Write(oldPo, catalogs.oldCatalog);
        Write(newPo, catalogs.newCatalog);
    }
    ResetPeak();
    const long before = ResidentKb();
    const MergeResult result = merge();
    const long peak = PeakKb();

    std::printf("%9s %6s %12s %12s %8s\n", "messages", "runs", "program s", "msgmerge s", "ratio");
    for (const Size size : sizes)
    {
        const CatalogPair catalogs = GenerateCatalogs(size.messages);
        Write(oldPo, catalogs.oldCatalog);
        Write(newPo, catalogs.newCatalog);

        Compare(size, merge, shellCommand);
        if (Read(ourOut) != Read(shellOut))
            std::printf("  warning: the two outputs differ\n");
    }

    if (result.outcome != MergeResult::Merged || !result.report.checked)
        std::printf("  warning: the merge was not made and checked: %s\n",
                    result.reason.utf8_string().c_str());
    std::printf("report: %zu translations of the old catalog in the output, %zu new messages, "
                "%zu gone\n",
                result.report.translations, result.report.lists[MergeReport::New].count,
                result.report.lists[MergeReport::Gone].count);
    std::printf("peak memory growth during a 100000-message merge: %ld kB (resident %ld kB "
                "before, peak %ld kB)\n",
                peak - before, before, peak);

    CompareUpdate(dir);
    fs::remove_all(dir);
    return 0;
}

// A GUI application, as Quillmere is, whose only run is the benchmark.
class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        m_window = new wxFrame(nullptr, wxID_ANY, "MergeBench");
        m_window->Show();
        return true;
    }

    int OnRun() override
    {
        const int status = Bench(m_window);
        m_window->Destroy();
        return status;
    }

private:
    wxFrame* m_window = nullptr;
};
} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new BenchApp);
    return wxEntry(argc, argv);
}
