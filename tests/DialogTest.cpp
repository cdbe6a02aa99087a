// The real dialog under the display: texts, identifiers, keyboard behaviour,
// layout and the ways the modal loop ends.

#include "Dlg_Quillmere.h"
#include "ReportBox.h"
#include "WindowSupport.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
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

#include <cstring>
#include <vector>

namespace
{
// Under Wayland a program neither moves the pointer nor learns where it is.
bool PointerHidden()
{
#ifdef __WXGTK__
    return wxGetDisplayInfo().type == wxDisplayWayland;
#else
    return false;
#endif
}

// Puts the keyboard focus on a control, with the pointer over its window so
// that the key presses of the real keyboard reach it.
void FocusOn(wxWindow* window)
{
    const wxPoint over = window->GetScreenRect().GetPosition() + wxPoint(5, 5);
    wxUIActionSimulator sim;
    sim.MouseMove(over);
    window->SetFocus();
    WaitUntil(
        [&] {
            return (PointerHidden() || wxGetMousePosition() == over) &&
                   wxWindow::FindFocus() == window;
        },
        "the pointer over the control and the focus in it");
}

// Types 'text' on the real keyboard and waits until the last key is let go
// in 'window'.
void TypeInto(wxWindow* window, const char* text)
{
    size_t released = 0;
    const auto count = [&released](wxKeyEvent& event)
    {
        ++released;
        event.Skip();
    };
    window->Bind(wxEVT_KEY_UP, count);
    wxUIActionSimulator().Text(text);
    WaitUntil([&] { return released == strlen(text); }, "the typed keys to arrive");
    window->Unbind(wxEVT_KEY_UP, count);
}
} // namespace

TEST(Dialog, ShowsTheTextsOfTheMergeDialog)
{
    CDlg_Quillmere dlg;
    EXPECT_EQ(dlg.GetTitle(), "Merge Po file");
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
        EXPECT_EQ(l.ctrl->GetLabel(), l.text);

    for (wxTextCtrl* field : {dlg.m_pTextOldFileLoc, dlg.m_pTextNewFileLoc, dlg.m_pTextSaveFileLoc})
        EXPECT_FALSE(field->IsEditable());
}

// Merge and Exit are buttons of their own, not the toolkit's OK and Cancel,
// which would bring its labels and icons.
TEST(Dialog, ButtonsSayWhatTheyDo)
{
    CDlg_Quillmere dlg;
    struct Button
    {
        wxButton* ctrl;
        const char* label;
    };
    for (const Button& b :
         {Button{dlg.m_pBtnOldFileLoc, "..."}, Button{dlg.m_pBtnNewFileLoc, "..."},
          Button{dlg.m_pBtnSaveFileLoc, "..."}, Button{dlg.m_pBtnOK, "Merge"},
          Button{dlg.m_pBtnCancel, "Exit"}})
    {
        EXPECT_EQ(b.ctrl->GetLabelText(), b.label);
        EXPECT_FALSE(wxIsStockID(b.ctrl->GetId())) << b.label;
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
    ShowOnScreen(dlg);

    for (wxTextCtrl* field :
         {editable, dlg.m_pTextOldFileLoc, dlg.m_pTextNewFileLoc, dlg.m_pTextSaveFileLoc})
    {
        field->SetValue("/po/x.po");
        FocusOn(field);
        ASSERT_EQ(wxWindow::FindFocus(), field);
        TypeInto(field, "abc");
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
    ShowOnScreen(dlg);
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
        wxWindow* const from = wxWindow::FindFocus();
        sim.Char(WXK_TAB);
        WaitUntil([&] { return wxWindow::FindFocus() != from; }, "Tab to move the focus");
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
    ShowOnScreen(dlg);
    FocusOn(dlg.m_pTextNewFileLoc);

    PressReturnIn(dlg.m_pTextNewFileLoc);
    WaitUntil([&] { return !boxes.boxes.empty(); }, "a box after Return");

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].message.EndsWith("No output file is chosen."))
        << boxes.boxes[0].message;
    dlg.Hide();
}

// The width the dialog gains goes to the path fields, all of it; labels and
// buttons keep theirs, and nothing grows taller. The rows spread over the
// height it gains, and Merge and Exit stay side by side in the middle.
TEST(Dialog, ResizingWidensThePathFieldsAlone)
{
    CDlg_Quillmere dlg;
    const std::vector<wxWindow*> labels = {dlg.m_pLabelOldFile, dlg.m_pLabelNewFile,
                                           dlg.m_pLabelSaveFile},
                                 fields = {dlg.m_pTextOldFileLoc, dlg.m_pTextNewFileLoc,
                                           dlg.m_pTextSaveFileLoc},
                                 buttons = {dlg.m_pBtnOldFileLoc, dlg.m_pBtnNewFileLoc,
                                            dlg.m_pBtnSaveFileLoc, dlg.m_pBtnOK, dlg.m_pBtnCancel};
    struct Layout
    {
        std::vector<wxRect> labels, fields, buttons;
    };
    auto layoutAt = [&](wxSize clientSize)
    {
        dlg.SetClientSize(clientSize);
        dlg.Layout();
        Layout at;
        for (wxWindow* w : labels)
            at.labels.push_back(w->GetRect());
        for (wxWindow* w : fields)
            at.fields.push_back(w->GetRect());
        for (wxWindow* w : buttons)
            at.buttons.push_back(w->GetRect());
        // Merge and Exit in the middle; each row's controls side by side.
        const wxRect &merge = at.buttons[3], &exit = at.buttons[4];
        EXPECT_NEAR(merge.GetLeft() + exit.GetRight(), clientSize.x, 2);
        for (size_t row = 0; row < 3; ++row)
        {
            EXPECT_LT(at.labels[row].GetRight(), at.fields[row].GetLeft());
            EXPECT_LT(at.fields[row].GetRight(), at.buttons[row].GetLeft());
            EXPECT_LE(at.buttons[row].GetRight(), clientSize.x);
        }
        return at;
    };

    const Layout before = layoutAt(wxSize(800, 300));
    const Layout after = layoutAt(wxSize(800 + 170, 300 + 200));
    for (size_t row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(after.labels[row].GetSize(), before.labels[row].GetSize());
        EXPECT_EQ(after.buttons[row].GetSize(), before.buttons[row].GetSize());
        EXPECT_EQ(after.fields[row].width - before.fields[row].width, 170);
        EXPECT_EQ(after.fields[row].height, before.fields[row].height);
    }
    EXPECT_EQ(after.buttons[3].GetSize(), before.buttons[3].GetSize());
    EXPECT_GE(after.fields[2].y - after.fields[0].y, before.fields[2].y - before.fields[0].y + 80)
        << "the rows do not spread over the height gained";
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
        ShowOnScreen(dlg);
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

// Where the program's texts read right to left, the dialog is mirrored: each
// label at the right of its field, its "..." at the left, Merge at the right
// of Exit. A path still reads left to right: its field is neither mirrored
// nor written right to left.
TEST(Dialog, MirroredWhereTheTextsReadRightToLeft)
{
    StorePaths("UIStrings.po");
    const ScopedLayoutDirection rightToLeft(wxLayout_RightToLeft);
    CDlg_Quillmere dlg;
    ShowOnScreen(dlg);
    const auto left = [](wxWindow* window) { return window->GetScreenRect().GetLeft(); };
    const std::pair<wxStaticText*, wxTextCtrl*> rows[] = {
        {dlg.m_pLabelOldFile, dlg.m_pTextOldFileLoc},
        {dlg.m_pLabelNewFile, dlg.m_pTextNewFileLoc},
        {dlg.m_pLabelSaveFile, dlg.m_pTextSaveFileLoc}};
    wxButton* const choosers[] = {dlg.m_pBtnOldFileLoc, dlg.m_pBtnNewFileLoc,
                                  dlg.m_pBtnSaveFileLoc};
    for (int i = 0; i < 3; ++i)
    {
        const auto [label, field] = rows[i];
        SCOPED_TRACE(label->GetLabel());
        EXPECT_GT(left(label), left(field));
        EXPECT_GT(left(field), left(choosers[i]));
        EXPECT_EQ(field->GetLayoutDirection(), wxLayout_LeftToRight);
        EXPECT_FALSE(Mirrored(field));
    }
    EXPECT_GT(left(dlg.m_pBtnOK), left(dlg.m_pBtnCancel));
    EXPECT_TRUE(Mirrored(&dlg));
    dlg.Hide();
}

// A file dropped on a row, onto its label, field or "..." button, becomes
// that row's path; the other rows keep theirs.
TEST(Dialog, AFileDroppedOnARowSetsThatRowsPathAndSeveralTheOldCatalogs)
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
            // The old row takes both, and the output becomes their folder.
            const bool several = target.field == dlg.m_pTextOldFileLoc;
            for (const Row& row : rows)
            {
                wxString expected = &row == &target ? files[0] : "/po/before.po";
                if (several && &row == &target)
                    expected = "2 catalogs: dropped.po, second.po";
                if (several && row.field == dlg.m_pTextSaveFileLoc)
                    expected = wxFileName(files[0]).GetPath();
                EXPECT_EQ(row.field->GetValue(), expected) << window->GetName();
            }
            EXPECT_EQ(dlg.OldPaths().size(), several ? 2u : 1u);
        }
}

// From several old catalogs back to one: the output folder becomes the file
// of that catalog's name in it; an output that is a file stays as it is.
TEST(Dialog, OneOldCatalogAfterSeveralMakesTheOutputItsFileInTheFolder)
{
    TempDir dir;
    CDlg_Quillmere dlg;
    auto* drop = dynamic_cast<wxFileDropTarget*>(dlg.m_pTextOldFileLoc->GetDropTarget());
    ASSERT_NE(drop, nullptr);
    wxArrayString several, one;
    several.push_back(U(dir / "de.po"));
    several.push_back(U(dir / "fr.po"));
    one.push_back("/po/ja.po");
    dlg.m_pTextSaveFileLoc->SetValue("/po/out.po");
    EXPECT_TRUE(drop->OnDropFiles(1, 1, several));
    EXPECT_EQ(dlg.m_pTextSaveFileLoc->GetValue(), wxFileName(several[0]).GetPath());
    EXPECT_TRUE(drop->OnDropFiles(1, 1, one));
    EXPECT_EQ(dlg.OldPaths().size(), 1u);
    EXPECT_EQ(dlg.m_pTextSaveFileLoc->GetValue(),
              wxFileName(wxFileName(several[0]).GetPath(), "ja.po").GetFullPath());
    EXPECT_TRUE(drop->OnDropFiles(1, 1, one));
    EXPECT_EQ(dlg.m_pTextSaveFileLoc->GetValue(),
              wxFileName(wxFileName(several[0]).GetPath(), "ja.po").GetFullPath());
}

// The box after a merge is announced as the toolkit's own boxes are: as an
// alert, with the text it shows, also a text set after the box was made.
TEST(Dialog, TheReportBoxIsAnnouncedWithItsText)
{
    ReportBox box(nullptr, "first text", "New messages, to translate (1):\n    Save files\n",
                  wxOK | wxCENTRE | wxICON_INFORMATION);
    box.SetMessage("Finished\n\n2 messages");
    wxString announced;
    box.CallAfter(
        [&box, &announced]
        {
            announced = Announced(&box);
            box.EndModal(wxID_OK);
        });
    EXPECT_EQ(box.ShowModal(), wxID_OK);
    EXPECT_EQ(announced, "Finished\n\n2 messages");
}
