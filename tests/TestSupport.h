#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include "Catalogs.h"

#include <wx/string.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable wxString values in test failure messages.
inline void PrintTo(const wxString& s, std::ostream* os)
{
    *os << '"' << s.utf8_str() << '"';
}

// How the platform writes paths and ends the lines of the settings file.
#ifdef __WINDOWS__
inline const char* const kSep = "\\";
inline const char* const kEol = "\r\n";
#else
inline const char* const kSep = "/";
inline const char* const kEol = "\n";
#endif

inline wxString U(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> Names() const; // sorted

private:
    std::string m_path;
};

std::vector<std::string> NamesIn(const std::string& dir); // sorted
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Where the dialog under test believes its executable is: a fresh directory
// for each test. TestXdgDir() is the only directory in XDG_CONFIG_DIRS;
// TestUserConfigDir(), also fresh, is the user's configuration folder
// (XDG_CONFIG_HOME; on Windows the roaming application data).
const std::string& TestAppDir();
const std::string& TestUserConfigDir();
std::string TestXdgDir();

// Errors and warnings logged during the current test.
std::vector<wxString>& LoggedErrors();

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

private:
    std::string m_name, m_old;
    bool m_had;
};

#ifndef __WINDOWS__
// Makes a file or directory unwritable, also for root, until the object goes
// away.
class ReadOnly
{
public:
    explicit ReadOnly(const std::string& path);
    ~ReadOnly();

private:
    std::string m_path;
    bool m_immutable = false;
};
#endif

// An assert dialog would hang a headless run: this, as the assert handler,
// fails the current test instead.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg);

#ifndef __WINDOWS__
// What a shell command writes to its standard output.
std::string CommandOutput(const std::string& command);
#endif

// What "msgmerge --no-fuzzy-matching OLD NEW > OUT" writes for these files.
std::string ReferenceMerge(const std::string& oldPath, const std::string& newPath);

#endif
