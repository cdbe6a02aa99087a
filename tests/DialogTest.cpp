// The real dialog under the display: texts, identifiers, keyboard behaviour,
// layout and the ways the modal loop ends.

#include "Dlg_Quillmere.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <vector>

namespace
{
// Puts the keyboard focus on a control, with the pointer over its window so
// that the key presses of the real keyboard reach it.
void FocusOn(wxWindow* window)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->GetScreenRect().GetPosition() + wxPoint(5, 5));
    window->SetFocus();
    Settle();
}
} // namespace

TEST(Dialog, ShowsTheTextsOfTheMergeDialog)
{
    CDlg_Quillmere dlg;
    EXPECT_EQ(dlg.GetTitle(), "Merge Po file");
    EXPECT_EQ(dlg.GetName(), "dialog");
    EXPECT_TRUE(dlg.HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dlg.HasFlag(wxCLOSE_BOX));

    struct Label
    {
        wxStaticText* ctrl;
        const char* text;
    };
    for (const Label& l : {Label{dlg.m_pLabelOldFile, "Old .po file :"},
                           Label{dlg.m_pLabelNewFile, "New .po file :"},
                           Label{dlg.m_pLabelSaveFile, "Output .po File:"}})
    {
        EXPECT_EQ(l.ctrl->GetLabel(), l.text);
        EXPECT_EQ(l.ctrl->GetName(), "staticText");
    }

    for (wxTextCtrl* field : {dlg.m_pTextOldFileLoc, dlg.m_pTextNewFileLoc, dlg.m_pTextSaveFileLoc})
    {
        EXPECT_FALSE(field->IsEditable());
        EXPECT_EQ(field->GetName(), "text");
    }
}

TEST(Dialog, ButtonsUseTheirNamedIdentifiersNotStockOnes)
{
    CDlg_Quillmere dlg;
    struct Button
    {
        wxButton* ctrl;
        const char* idName;
        const char* label;
    };
    const Button buttons[] = {
        {dlg.m_pBtnOldFileLoc, "m_pBtnOldFileLoc", "..."},
        {dlg.m_pBtnNewFileLoc, "m_pBtnNewFileLoc", "..."},
        {dlg.m_pBtnSaveFileLoc, "m_pBtnSaveFileLoc", "..."},
        {dlg.m_pBtnOK, "m_pBtnOK", "Merge"},
        {dlg.m_pBtnCancel, "m_pBtnCancel", "Exit"},
    };
    for (const Button& b : buttons)
    {
        SCOPED_TRACE(b.idName);
        EXPECT_EQ(b.ctrl->GetId(), XRCID(b.idName));
        EXPECT_EQ(b.ctrl->GetLabelText(), b.label);
        EXPECT_EQ(b.ctrl->GetName(), "button");
        EXPECT_FALSE(wxIsStockID(b.ctrl->GetId()));
    }
    EXPECT_EQ(dlg.FindWindow(wxID_OK), nullptr);
    EXPECT_EQ(dlg.FindWindow(wxID_CANCEL), nullptr);
}

TEST(Dialog, TypingIntoAPathFieldChangesNothing)
{
    CDlg_Quillmere dlg;
    // An ordinary field beside them shows that the typing really arrives.
    auto* editable = new wxTextCtrl(&dlg, wxID_ANY);
    dlg.GetSizer()->Insert(0, editable);
    dlg.Layout();
    dlg.Show();
    Settle();

    wxUIActionSimulator sim;
    for (wxTextCtrl* field :
         {editable, dlg.m_pTextOldFileLoc, dlg.m_pTextNewFileLoc, dlg.m_pTextSaveFileLoc})
    {
        field->SetValue("/po/x.po");
        FocusOn(field);
        ASSERT_EQ(wxWindow::FindFocus(), field);
        sim.Text("abc");
        Settle();
    }
    EXPECT_NE(editable->GetValue(), "/po/x.po");
    EXPECT_EQ(dlg.m_pTextOldFileLoc->GetValue(), "/po/x.po");
    EXPECT_EQ(dlg.m_pTextNewFileLoc->GetValue(), "/po/x.po");
    EXPECT_EQ(dlg.m_pTextSaveFileLoc->GetValue(), "/po/x.po");
    dlg.Hide();
}

TEST(Dialog, TabGoesAlongEachRowThenToMergeAndExit)
{
    CDlg_Quillmere dlg;
    dlg.Show();
    Settle();
    FocusOn(dlg.m_pTextOldFileLoc);
    ASSERT_EQ(wxWindow::FindFocus(), dlg.m_pTextOldFileLoc);

#ifdef __WXMSW__
    // Windows leaves read-only fields out of keyboard navigation.
    const std::vector<wxWindow*> expected = {
        dlg.m_pBtnOldFileLoc, dlg.m_pBtnNewFileLoc, dlg.m_pBtnSaveFileLoc, dlg.m_pBtnOK,
        dlg.m_pBtnCancel,     dlg.m_pBtnOldFileLoc, dlg.m_pBtnNewFileLoc,  dlg.m_pBtnSaveFileLoc,
    };
#else
    const std::vector<wxWindow*> expected = {
        dlg.m_pBtnOldFileLoc,  dlg.m_pTextNewFileLoc, dlg.m_pBtnNewFileLoc, dlg.m_pTextSaveFileLoc,
        dlg.m_pBtnSaveFileLoc, dlg.m_pBtnOK,          dlg.m_pBtnCancel,     dlg.m_pTextOldFileLoc,
    };
#endif
    wxUIActionSimulator sim;
    std::vector<wxWindow*> visited;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        sim.Char(WXK_TAB);
        Settle();
        visited.push_back(wxWindow::FindFocus());
    }
    EXPECT_EQ(visited, expected);
    dlg.Hide();
}

// Merge is the default button: Return in a path field merges (here without
// an output, which the box then asks for).
TEST(Dialog, ReturnInAFieldMerges)
{
    CDlg_Quillmere dlg;
    dlg.m_pTextSaveFileLoc->SetValue("");
    BoxRecorder boxes;
    dlg.Show();
    Settle();
    FocusOn(dlg.m_pTextNewFileLoc);

    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    Settle();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].message.EndsWith("No output file is chosen."))
        << boxes.boxes[0].message;
    dlg.Hide();
}

// Extra width goes 5 : 10 : 1 : 1 to labels, fields, buttons and the trailing
// spacer, extra height 3 : 1 to the path area and the button bar; inside the
// columns only the path fields stretch.
TEST(Dialog, ResizingSharesTheExtraSpaceByProportion)
{
    CDlg_Quillmere dlg;
    wxSizer* top = dlg.GetSizer();
    wxSizer* pathArea = top->GetItem(size_t(0))->GetSizer();
    ASSERT_NE(pathArea, nullptr);
    ASSERT_EQ(pathArea->GetItemCount(), 4u);

    struct Measure
    {
        std::vector<int> columns, areas, controls;
    };
    auto measureAt = [&](wxSize clientSize)
    {
        dlg.SetClientSize(clientSize);
        dlg.Layout();
        Measure m;
        for (size_t i = 0; i < 4; ++i)
            m.columns.push_back(pathArea->GetItem(i)->GetRect().width);
        for (size_t i = 0; i < 2; ++i)
            m.areas.push_back(top->GetItem(i)->GetRect().height);
        for (wxWindow* w : {(wxWindow*)dlg.m_pLabelSaveFile, (wxWindow*)dlg.m_pTextOldFileLoc,
                            (wxWindow*)dlg.m_pBtnNewFileLoc, (wxWindow*)dlg.m_pBtnOK})
            m.controls.push_back(w->GetSize().x);
        return m;
    };

    const Measure before = measureAt(wxSize(1020, 400));
    const Measure after = measureAt(wxSize(1020 + 170, 400 + 200));

    const int widthShare[] = {50, 100, 10, 10};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(after.columns[i] - before.columns[i], widthShare[i], 1) << "column " << i;
    EXPECT_NEAR(after.areas[0] - before.areas[0], 150, 1);
    EXPECT_NEAR(after.areas[1] - before.areas[1], 50, 1);

    EXPECT_EQ(after.controls[0], before.controls[0]) << "label";
    EXPECT_NEAR(after.controls[1] - before.controls[1], 100, 1) << "path field";
    EXPECT_EQ(after.controls[2], before.controls[2]) << "browse button";
    EXPECT_EQ(after.controls[3], before.controls[3]) << "Merge";
}

TEST(Dialog, ExitEscapeAndTheCloseBoxEndTheModalLoopWithCancel)
{
    struct Way
    {
        const char* name;
        void (*act)(CDlg_Quillmere&);
    };
    const Way ways[] = {
        {"Exit button", [](CDlg_Quillmere& d) { PressButton(d.m_pBtnCancel); }},
        {"close box", [](CDlg_Quillmere& d) { PressCloseBox(&d); }},
        {"Escape key",
         [](CDlg_Quillmere& d)
         {
             FocusOn(d.m_pBtnOK);
             wxUIActionSimulator().Char(WXK_ESCAPE);
         }},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        {
            CDlg_Quillmere dlg;
            dlg.m_pTextOldFileLoc->SetValue(way.name);
            dlg.CallAfter([&dlg, &way] { way.act(dlg); });
            // A way that does not end the dialog fails the test instead of hanging it.
            wxTimer watchdog;
            watchdog.Bind(wxEVT_TIMER, [&dlg](wxTimerEvent&) { dlg.EndModal(wxID_ABORT); });
            watchdog.StartOnce(10000);
            EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
            EXPECT_FALSE(dlg.IsShown());
        }
        // The paths are saved however the dialog ends.
        const std::string stored = ReadFile(TestAppDir() + "/Quillmere.ini");
        EXPECT_EQ(stored.substr(0, stored.find_first_of("\r\n")),
                  std::string("OldPath=") + way.name);
    }
}

namespace
{
// The settings file holds each backslash doubled.
void StorePaths(std::string path)
{
    for (size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2)
        path.insert(at, 1, '\\');
    WriteFile(TestAppDir() + "/Quillmere.ini",
              "OldPath=" + path + "\nNewPath=" + path + "\nSavePath=" + path + "\n");
}

// Whether a field shows its first and its last character.
struct InView
{
    bool first, last;
};

InView CharactersInView(wxTextCtrl* field)
{
#ifdef __WXMSW__
    // A Windows edit control says where it draws a character...
    return {field->PositionToCoords(0).x >= 0,
            field->PositionToCoords(field->GetLastPosition() - 1).x < field->GetClientSize().x};
#else
    // ...a GTK entry which character it draws at a point.
    const wxSize size = field->GetSize();
    long first = -1, last = -1;
    field->HitTest(wxPoint(3, size.y / 2), &first);
    field->HitTest(wxPoint(size.x - 4, size.y / 2), &last);
    return {first == 0, last >= field->GetLastPosition() - 1};
#endif
}
} // namespace

// The dialog opens wide enough for its paths, up to nine tenths of the screen;
// a path still too long shows its end, the file name, and whole as a tooltip.
TEST(Dialog, OpensWideEnoughToShowThePaths)
{
    wxDialog plain(nullptr, wxID_ANY, "plain", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    const int defaultWidth = plain.GetSize().x;
    const int widest = wxDisplay(&plain).GetClientArea().GetWidth() * 9 / 10;
#ifdef __WINDOWS__
    const std::string folder = "C:\\Norvex Games\\Client\\Vantorel\\language\\zz_UD\\";
#else
    const std::string folder = "/opt/Norvex Games/Client/Vantorel/language/zz_UD/";
#endif
    std::string veryLong = folder;
    for (int i = 0; i < 12; ++i)
        veryLong += "deeper and deeper " + std::to_string(i) + (folder.substr(folder.size() - 1));
    veryLong += "UIStrings.po";

    struct Case
    {
        const char* what;
        std::string path;
    };
    for (const Case& c : {Case{"short", "UIStrings.po"}, Case{"long", folder + "UIStrings.po"},
                          Case{"longer than the screen", veryLong}})
    {
        SCOPED_TRACE(c.what);
        StorePaths(c.path);
        CDlg_Quillmere dlg;
        dlg.Show();
        Settle();
        const int width = dlg.GetSize().x;
        EXPECT_GE(width, defaultWidth);
        EXPECT_LE(width, widest);
        for (wxTextCtrl* field :
             {dlg.m_pTextOldFileLoc, dlg.m_pTextNewFileLoc, dlg.m_pTextSaveFileLoc})
        {
            EXPECT_EQ(field->GetToolTipText(), wxString::FromUTF8(c.path));
            const InView inView = CharactersInView(field);
            EXPECT_TRUE(inView.last) << "the file name is not in view";
            EXPECT_EQ(inView.first, c.path != veryLong) << "the path is shown whole or its end";
        }
        if (c.path == veryLong)
        {
            EXPECT_GE(width, widest - 1);
        }
        else if (c.path.size() < 20)
        {
            EXPECT_EQ(width, defaultWidth);
        }
        else
        {
            EXPECT_GT(width, defaultWidth);
        }
        dlg.Hide();
    }
}

// A file dropped on a row, onto its label, field or "..." button, becomes
// that row's path; the other rows keep theirs.
TEST(Dialog, AFileDroppedOnARowSetsThatRowsPath)
{
    CDlg_Quillmere dlg;
    struct Row
    {
        wxWindow* label;
        wxTextCtrl* field;
        wxWindow* button;
    };
    const Row rows[] = {
        {dlg.m_pLabelOldFile, dlg.m_pTextOldFileLoc, dlg.m_pBtnOldFileLoc},
        {dlg.m_pLabelNewFile, dlg.m_pTextNewFileLoc, dlg.m_pBtnNewFileLoc},
        {dlg.m_pLabelSaveFile, dlg.m_pTextSaveFileLoc, dlg.m_pBtnSaveFileLoc},
    };
    for (const Row& target : rows)
        for (wxWindow* window : {target.label, (wxWindow*)target.field, target.button})
        {
            for (const Row& row : rows)
                row.field->SetValue("/po/before.po");
            auto* drop = dynamic_cast<wxFileDropTarget*>(window->GetDropTarget());
            ASSERT_NE(drop, nullptr) << window->GetName();
            wxArrayString files;
            files.push_back("/home/ann/Downloads/dropped.po");
            files.push_back("/home/ann/Downloads/second.po");
            EXPECT_TRUE(drop->OnDropFiles(1, 1, files));
            for (const Row& row : rows)
                EXPECT_EQ(row.field->GetValue(), &row == &target ? files[0] : "/po/before.po")
                    << window->GetName();
        }
}
