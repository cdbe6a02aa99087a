#ifndef MERGE_FIXTURE_H
#define MERGE_FIXTURE_H

// The real dialog, the Merge button and the boxes it shows, for the tests
// that merge real files with the real msgmerge.

#include "Dlg_Quillmere.h"
#include "MergeProgress.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#ifndef __WINDOWS__
#include <sys/stat.h>
#endif

inline const char* const kFailed = "Merge failed, please check your file path and content.\n\n";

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

class MergeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_oldCwd = wxGetCwd();
        wxSetWorkingDirectory(dir.Path());
    }
    void TearDown() override { wxSetWorkingDirectory(m_oldCwd); }

    // The small old and new catalogs, in dir.
    void WriteInputs()
    {
        WriteFile(dir / "old.po", kOldPo);
        WriteFile(dir / "new.po", kNewPo);
    }

    // Generated catalogs of 'messages' messages, in dir.
    CatalogPair WriteInputs(int messages)
    {
        CatalogPair catalogs = GenerateCatalogs(messages);
        WriteFile(dir / "old.po", catalogs.oldCatalog);
        WriteFile(dir / "new.po", catalogs.newCatalog);
        return catalogs;
    }

    // Fills the three fields and clicks Merge, as the user would.
    void Merge(const wxString& oldPath, const wxString& newPath, const wxString& outPath)
    {
        dlg.m_pTextOldFileLoc->SetValue(oldPath);
        dlg.m_pTextNewFileLoc->SetValue(newPath);
        dlg.m_pTextSaveFileLoc->SetValue(outPath);
        PressButton(dlg.m_pBtnOK);
    }

    // One "Finished" box, with what the output holds below it.
    void ExpectFinished(const wxString& summary = wxString())
    {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const wxString& message = boxes.boxes[0].message;
        EXPECT_TRUE(message.StartsWith("Finished\n\n")) << message;
        if (!summary.empty())
        {
            EXPECT_EQ(message, "Finished\n\n" + summary);
        }
        EXPECT_EQ(boxes.boxes[0].caption, "Message");
        EXPECT_EQ(boxes.boxes[0].style, wxOK | wxCENTRE | wxICON_INFORMATION);
    }

    // One failure box, with 'reason' among what it says.
    void ExpectOneFailure(const wxString& reason)
    {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const BoxRecorder::Box& box = boxes.boxes[0];
        EXPECT_TRUE(box.message.StartsWith(kFailed)) << box.message;
        EXPECT_NE(box.message.find(reason), wxString::npos) << box.message;
        EXPECT_EQ(box.caption, "Message");
        // Looks and is announced as what it is.
        EXPECT_EQ(box.style, wxOK | wxCENTRE | wxICON_ERROR);
    }

    TempDir dir;
    CDlg_Quillmere dlg;
    BoxRecorder boxes;

private:
    wxString m_oldCwd;
};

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

// The progress window, if one is on screen.
inline wxWindow* ProgressWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (window->IsShown() && window->GetLabel() == wxGetTranslation(MergeProgress::Title))
            return window;
    return nullptr;
}

// What a progress window says, and where its bar is.
struct ProgressShown
{
    wxString said;
    int value = 0, range = 0;
    wxButton* cancel = nullptr;
};

// Looks at the progress window every 50 ms while one is on screen, and hands
// what it shows to 'look', until stopped.
class ProgressWatch
{
public:
    explicit ProgressWatch(std::function<void(const ProgressShown&)> look)
    {
        m_timer.Bind(wxEVT_TIMER,
                     [look](wxTimerEvent&)
                     {
                         wxWindow* progress = ProgressWindow();
                         if (!progress)
                             return;
                         ProgressShown shown;
                         for (wxWindow* child : progress->GetChildren())
                         {
                             if (auto* gauge = dynamic_cast<wxGauge*>(child))
                                 shown.value = gauge->GetValue(), shown.range = gauge->GetRange();
                             if (auto* text = dynamic_cast<wxStaticText*>(child))
                                 shown.said = text->GetLabel();
                         }
                         shown.cancel = static_cast<wxButton*>(
                             wxWindow::FindWindowById(wxID_CANCEL, progress));
                         look(shown);
                     });
        m_timer.Start(50);
    }
    void Stop() { m_timer.Stop(); }

private:
    wxTimer m_timer;
};

#endif
