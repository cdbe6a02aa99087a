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
#include <wx/textctrl.h>

inline const char* const kFailed = "Merge failed, please check your file path and content.\n\n";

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

class MergeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_oldCwd = wxGetCwd();
        wxSetWorkingDirectory(dir.Path());
    }
    void TearDown() override { wxSetWorkingDirectory(m_oldCwd); }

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
        if (window->IsShown() && window->GetLabel() == MergeProgress::Title)
            return window;
    return nullptr;
}

inline wxString U(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

#endif
