#ifndef MERGE_INPUTS_H
#define MERGE_INPUTS_H

// Catalogs to merge and msgmerge as a test needs it, for the tests that merge
// through the dialog and those that merge with no display at all.

#include "TestSupport.h"

#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>
#ifndef __WINDOWS__
#include <sys/stat.h>
#endif

// What an output file holds before a merge that must not lose it.
inline const std::string kPrecious = "translations nobody must lose\n";

// "Open" keeps its translation, "Save file" became "Save files" and stays
// untranslated (no fuzzy guess), "Gone away" is obsolete.
inline const char* const kOldPo = "msgid \"\"\nmsgstr \"\"\n"
                                  "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                  "msgid \"Open\"\nmsgstr \"Öffnen\"\n\n"
                                  "msgid \"Save file\"\nmsgstr \"Datei speichern\"\n\n"
                                  "msgid \"Gone away\"\nmsgstr \"Weg\"\n";
inline const char* const kNewPo = "msgid \"\"\nmsgstr \"\"\n"
                                  "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                  "msgid \"Open\"\nmsgstr \"\"\n\n"
                                  "msgid \"Save files\"\nmsgstr \"\"\n";

// What GNU msgmerge makes of kOldPo and kNewPo, on Linux.
inline const char* const kMerged =
    "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
    "msgid \"Open\"\nmsgstr \"Öffnen\"\n\n"
    "msgid \"Save files\"\nmsgstr \"\"\n\n"
    "#~ msgid \"Save file\"\n#~ msgstr \"Datei speichern\"\n\n"
    "#~ msgid \"Gone away\"\n#~ msgstr \"Weg\"\n";

// msgmerge as a test needs it, first on the search path for the life of the
// object.
class FakeMsgmerge
{
public:
    // The real merge, taking 'delayMs' longer (the Windows stand-in waits
    // half of it before its output and half halfway through).
    static std::unique_ptr<FakeMsgmerge> Slow(const TempDir& dir, int delayMs)
    {
#ifdef __WINDOWS__
        (void)dir;
        return Standin("QUILLMERE_STANDIN_DELAY", std::to_string(delayMs / 2));
#else
        return std::make_unique<FakeMsgmerge>(dir, "sleep " + std::to_string(delayMs / 1000.0) +
                                                       "\nexec /usr/bin/msgmerge \"$@\"");
#endif
    }

    // The real merge, going on only once 'file' exists (for half a minute at
    // the most): it ends only if the test has made it.
    static std::unique_ptr<FakeMsgmerge> WaitingFor(const TempDir& dir, const std::string& file)
    {
#ifdef __WINDOWS__
        (void)dir;
        return Standin("QUILLMERE_STANDIN_WAIT_FOR", file);
#else
        return std::make_unique<FakeMsgmerge>(
            dir, "for i in $(seq 600); do [ -e '" + file +
                     "' ] && break; sleep 0.05; done\nexec /usr/bin/msgmerge \"$@\"");
#endif
    }

    // The real merge, but with the translation of the message 'msgid' (a
    // one-line entry) left out.
    static std::unique_ptr<FakeMsgmerge> Dropping(const TempDir& dir, const std::string& msgid)
    {
#ifdef __WINDOWS__
        (void)dir;
        return Standin("QUILLMERE_STANDIN_DROP", msgid);
#else
        return std::make_unique<FakeMsgmerge>(dir, "/usr/bin/msgmerge \"$@\" | awk '{ if (drop && "
                                                   "/^msgstr /) { print \"msgstr \\\"\\\"\"; "
                                                   "drop = 0; next } drop = $0 == \"msgid \\\"" +
                                                       msgid + "\\\"\"; print }'");
#endif
    }
    // A merge that has reported 5 of its 10 progress dots when it stalls for
    // half a minute, as one reading from a hung network mount does; on Linux
    // its process id is in dir/bin/msgmerge.pid.
    static std::unique_ptr<FakeMsgmerge> Stalled(const TempDir& dir)
    {
        std::string catalog = kNewPo;
        for (int i = 0; i < 98; ++i)
            catalog += "\nmsgid \"Message " + std::to_string(i) + "\"\nmsgstr \"\"\n";
        WriteFile(dir / "new.po", catalog);
#ifdef __WINDOWS__
        return Standin("QUILLMERE_STANDIN_DELAY", "30000");
#else
        return std::make_unique<FakeMsgmerge>(
            dir, "echo $$ > \"$0.pid\"\nprintf ..... >&2\nexec sleep 30");
#endif
    }

#ifdef __WINDOWS__
    // The stand-in msgmerge.exe (tests/standin_msgmerge.cpp) first on the
    // search path, with one of its switches set. Its folder comes from
    // QUILLMERE_STANDIN_DIR.
    // 'variant' "-ansi": one that reads its command line in the system's
    // code page.
    static std::unique_ptr<FakeMsgmerge> Standin(const char* name, const std::string& value,
                                                 const char* variant = "")
    {
        wxString standin, path;
        wxGetEnv("QUILLMERE_STANDIN_DIR", &standin);
        standin += variant;
        wxGetEnv("PATH", &path);
        auto fake = std::unique_ptr<FakeMsgmerge>(new FakeMsgmerge);
        fake->m_env.push_back(std::make_unique<ScopedEnv>(name, value));
        fake->m_env.push_back(
            std::make_unique<ScopedEnv>("PATH", (standin + ";" + path).utf8_string()));
        return fake;
    }
#else
    // A shell script of the test's own, in dir/bin; 'alone': the only
    // directory searched.
    FakeMsgmerge(const TempDir& dir, const std::string& script, bool alone = false)
    {
        mkdir((dir / "bin").c_str(), 0755);
        WriteFile(dir / "bin/msgmerge", "#!/bin/sh\n" + script + "\n");
        chmod((dir / "bin/msgmerge").c_str(), 0755);
        m_env.push_back(
            std::make_unique<ScopedEnv>("PATH", dir / "bin" + (alone ? "" : ":/usr/bin:/bin")));
    }
#endif

private:
    FakeMsgmerge() = default;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

#endif
