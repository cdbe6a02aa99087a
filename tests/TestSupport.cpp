/*
 * Gives the tests scratch directories, whole-file reads and writes, and shell commands with their
 * results. What a test changes in its surroundings is tied to an object: the constructor makes the
 * change and the destructor takes it back, so such objects must go in the reverse order of their
 * making. Paths are put between quotes in the shell commands, so they must not contain that quote
 * themselves.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>

#ifndef __WINDOWS__
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // One generator for the whole process, seeded once. A name already taken makes
    // create_directory() return false, and the loop draws another.
    static std::mt19937 random{std::random_device{}()};
    for (;;)
    {
        const fs::path candidate =
            fs::temp_directory_path() / ("quillmere-test-" + std::to_string(random()));
        if (fs::create_directory(candidate))
        {
            m_path = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::vector<std::string> TempDir::Names() const
{
    return NamesIn(m_path);
}

std::vector<std::string> NamesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so the bytes are flushed and the file closed before the function
    // returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    // Does not follow links, so a link whose target is gone still exists.
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    wxString old;
    // Tells a variable that was unset from one that was empty: the first has to be removed again,
    // the second set back to "".
    m_had = wxGetEnv(name, &old);
    m_old = old.utf8_string();
    wxSetEnv(name, wxString::FromUTF8(value));
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        wxSetEnv(m_name, wxString::FromUTF8(m_old));
    else
        wxUnsetEnv(m_name);
}

#ifndef __WINDOWS__
ReadOnly::ReadOnly(const std::string& path) : m_path(path)
{
    chmod(path.c_str(), 0555);
    // Permission bits do not stop root; the immutable attribute does.
    if (geteuid() == 0)
    {
        m_immutable = std::system(("chattr +i '" + path + "'").c_str()) == 0;
        EXPECT_TRUE(m_immutable) << "chattr +i failed on " << path;
    }
}

ReadOnly::~ReadOnly()
{
    // Comes before chmod, which the system refuses on an immutable file.
    if (m_immutable)
        std::system(("chattr -i '" + m_path + "'").c_str());
    chmod(m_path.c_str(), 0755);
}
#endif

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wxASSERT in " << func.utf8_str() << ": " << cond.utf8_str() << " " << msg.utf8_str();
}

#ifndef __WINDOWS__
std::string CommandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}
#endif

std::string ReferenceMerge(const std::string& oldPath, const std::string& newPath)
{
    TempDir dir;
    fs::copy_file(oldPath, dir / "old.po");
    fs::copy_file(newPath, dir / "new.po");
#ifdef __WINDOWS__
    // -o, as the output on standard output would be in text mode (CR LF).
    const std::string command = "cd /d \"" + dir.Path() +
                                "\" && msgmerge.exe --no-fuzzy-matching -o out.po old.po new.po"
                                " 2>NUL";
#else
    const std::string command = "cd '" + dir.Path() +
                                "' && msgmerge --no-fuzzy-matching old.po new.po > out.po"
                                " 2>/dev/null";
#endif
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
    // failure the test goes on with whatever out.po holds.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(dir / "out.po");
}
