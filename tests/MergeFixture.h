#ifndef MERGE_FIXTURE_H
#define MERGE_FIXTURE_H

// The real dialog, the Merge button and the boxes it shows, for the tests
// that merge real files with the real msgmerge.

#include "Dlg_Quillmere.h"
#include "MergeProgress.h"
#include "MergeInputs.h"
#include "WindowSupport.h"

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

inline const char* const kFailed = "Merge failed, please check your file path and content.\n\n";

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
        // OK, and Open (the help button) beside it.
        EXPECT_EQ(boxes.boxes[0].style, wxOK | wxHELP | wxCENTRE | wxICON_INFORMATION);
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

    // One error box that begins with 'reason': msgmerge ran, and its output
    // was refused for what the reason says, not for the paths.
    void ExpectRefusal(const wxString& reason)
    {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const BoxRecorder::Box& box = boxes.boxes[0];
        EXPECT_TRUE(box.message.StartsWith(reason)) << box.message;
        EXPECT_EQ(box.caption, "Message");
        EXPECT_EQ(box.style, wxOK | wxCENTRE | wxICON_ERROR);
    }

    TempDir dir;
    CDlg_Quillmere dlg;
    BoxRecorder boxes;

private:
    wxString m_oldCwd;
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
