// The three "..." buttons and the file dialogs they open.

#include "Dlg_Quillmere.h"
#include "WindowSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>

#include <utility>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace
{
// Records each file dialog as it opens and cancels it, or, given an answer,
// chooses that path in it.
class FileDialogRecorder : public wxModalDialogHook
{
public:
    struct Opened
    {
        wxString message, directory, filename;
        long style;
        std::string shown; // what the first filter shows of kNames
    };

    FileDialogRecorder() { Register(); }
    ~FileDialogRecorder() override { Unregister(); }

    std::vector<Opened> opened;
    std::string answer;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* dlg = dynamic_cast<wxFileDialog*>(dialog);
        if (!dlg)
        {
            ADD_FAILURE() << "unexpected dialog";
            return wxID_CANCEL;
        }
        opened.push_back({dlg->GetMessage(), dlg->GetDirectory(), ProposedName(dlg),
                          dlg->GetWindowStyle(), ShownByFilter(dlg)});
        if (answer.empty())
            return wxID_CANCEL;
        dlg->SetPath(wxString::FromUTF8(answer));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    // The name it proposes; one that lets several be chosen is asked as if
    // it did not, which wxWidgets otherwise refuses.
    static wxString ProposedName(wxFileDialog* dlg)
    {
        const long style = dlg->GetWindowStyle();
        dlg->SetWindowStyle(style & ~wxFD_MULTIPLE);
        const wxString name = dlg->GetFilename();
        dlg->SetWindowStyle(style);
        return name;
    }

    // Which of some names the dialog's first filter would show: on GTK, as
    // its own native filter answers; on Windows, whose dialog cannot be
    // asked, by matching the first filter's patterns as it does.
    static std::string ShownByFilter(wxFileDialog* dlg)
    {
#ifdef __WXGTK__
        GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dlg->GetHandle()));
        if (!filter || !gtk_file_filter_get_name(filter))
            return "no named filter";
        auto shows = [filter](const char* name)
        {
            GtkFileFilterInfo info = {};
            info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
            info.display_name = name;
            return gtk_file_filter_filter(filter, &info) != FALSE;
        };
#else
        const wxString patterns = dlg->GetWildcard().AfterFirst('|').BeforeFirst('|');
        auto shows = [&patterns](const char* name)
        {
            wxStringTokenizer each(patterns, ";");
            while (each.HasMoreTokens())
                if (wxMatchWild(each.GetNextToken(), name, false))
                    return true;
            return false;
        };
#endif
        std::string shown;
        for (const char* name : {"UIStrings.po", "a b.po", "new.pot", "notes.txt", "x.po.bak"})
            if (shows(name))
                shown += std::string(shown.empty() ? "" : ", ") + name;
        return shown;
    }

public:
    static constexpr const char* kPoOnly = "UIStrings.po, a b.po";
    static constexpr const char* kPoAndPot = "UIStrings.po, a b.po, new.pot";
};

#ifdef __WXGTK__
// Lets file dialogs open for real and makes 'readyFile' once one takes keys
// (the window system has given it the focus and the toolkit has seen that);
// cancels one still open after half a minute, so that a lost key press fails
// the test instead of hanging it.
class FileDialogWatchdog : public wxModalDialogHook
{
public:
    explicit FileDialogWatchdog(const std::string& readyFile)
    {
        m_timeout.Bind(wxEVT_TIMER,
                       [this](wxTimerEvent&)
                       {
                           if (m_dialog)
                               m_dialog->EndModal(wxID_CANCEL);
                       });
        m_watch.Bind(wxEVT_TIMER,
                     [this, readyFile](wxTimerEvent&)
                     {
                         if (m_dialog && gtk_window_is_active(GTK_WINDOW(m_dialog->GetHandle())))
                         {
                             WriteFile(readyFile, "");
                             m_watch.Stop();
                         }
                     });
        Register();
    }
    ~FileDialogWatchdog() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        m_dialog = dialog;
        m_timeout.StartOnce(30000);
        m_watch.Start(10);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        m_timeout.Stop();
        m_watch.Stop();
        m_dialog = nullptr;
    }

private:
    wxTimer m_timeout, m_watch;
    wxDialog* m_dialog = nullptr;
};

// Presses the button and, in the real GTK dialog it opens, types the path and
// Return as a user would.
void ChooseInDialog(wxButton* button, const char* title, const std::string& path)
{
    TempDir dir;
    const std::string ready = dir / "ready";
    FileDialogWatchdog watchdog(ready);
    const std::string script = SOURCE_DIR "/type_into_file_dialog.sh";
    const char* argv[] = {script.c_str(), title, path.c_str(), ready.c_str(), nullptr};
    pid_t typist;
    ASSERT_EQ(posix_spawn(&typist, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    PressButton(button);
    int status = -1;
    waitpid(typist, &status, 0);
    EXPECT_EQ(status, 0) << "the file dialog did not close on Return";
}
#else
// The native Windows dialog cannot be typed into here; the dialog hook
// answers for the user, with the path set as the dialog would set it.
void ChooseInDialog(wxButton* button, const char* title, const std::string& path)
{
    FileDialogRecorder recorder;
    recorder.answer = path;
    PressButton(button);
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0].message, title);
}
#endif
} // namespace

TEST(FileChooser, OldAndNewOpenAtTheFieldsPathAndCancelKeepsIt)
{
    struct Case
    {
        const char* text;
        const char* directory;
        const char* filename;
    };
    const Case cases[] = {
#ifdef __WINDOWS__
        {"C:\\Users\\ann\\po\\de\\UIStrings.po", "C:\\Users\\ann\\po\\de", "UIStrings.po"},
        {"\\\\server\\po\\de.po", "\\\\server\\po", "de.po"},
#else
        {"/home/ann/po/de/UIStrings.po", "/home/ann/po/de", "UIStrings.po"},
        {"/name.po", "", "name.po"},
#endif
        {"UIStrings.po", "", "UIStrings.po"},
        {"", "", ""},
    };
    CDlg_Quillmere dlg;
    // The new catalog is most often a template: its chooser shows .pot files too.
    struct Row
    {
        wxTextCtrl* field;
        wxButton* button;
        const char* message;
        const char* shown;
        long style;
    };
    // The old row's lets several catalogs be chosen.
    for (const Row& row :
         {Row{dlg.m_pTextOldFileLoc, dlg.m_pBtnOldFileLoc, "Select the old po file",
              FileDialogRecorder::kPoOnly, wxFD_OPEN | wxFD_MULTIPLE},
          Row{dlg.m_pTextNewFileLoc, dlg.m_pBtnNewFileLoc, "Select the new po file",
              FileDialogRecorder::kPoAndPot, wxFD_OPEN}})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(row.message) + ", field \"" + c.text + "\"");
            FileDialogRecorder recorder;
            row.field->SetValue(c.text);
            PressButton(row.button);

            ASSERT_EQ(recorder.opened.size(), 1u);
            const auto& opened = recorder.opened[0];
            EXPECT_EQ(opened.message, row.message);
            EXPECT_EQ(opened.directory, c.directory);
            EXPECT_EQ(opened.filename, c.filename);
            EXPECT_EQ(opened.style, row.style);
            EXPECT_EQ(opened.shown, row.shown);
            EXPECT_EQ(row.field->GetValue(), c.text);
        }
    }
}

TEST(FileChooser, OutputOpensPlainWhateverTheFieldHoldsAndCancelKeepsIt)
{
    CDlg_Quillmere dlg;
    for (const char* text : {"/home/ann/po/de/UIStrings.po", "UIStrings.po", ""})
    {
        SCOPED_TRACE(text);
        FileDialogRecorder recorder;
        dlg.m_pTextSaveFileLoc->SetValue(text);
        PressButton(dlg.m_pBtnSaveFileLoc);

        ASSERT_EQ(recorder.opened.size(), 1u);
        const auto& opened = recorder.opened[0];
        EXPECT_EQ(opened.message, "Select a file");
        EXPECT_EQ(opened.directory, "");
        EXPECT_EQ(opened.filename, "");
        EXPECT_EQ(opened.style, wxFD_OPEN);
        EXPECT_EQ(opened.shown, FileDialogRecorder::kPoOnly);
        EXPECT_EQ(dlg.m_pTextSaveFileLoc->GetValue(), text);
    }
}

// The path the user picks in the dialog replaces the field.
TEST(FileChooser, ThePathChosenInTheDialogReplacesTheField)
{
    TempDir dir;
    WriteFile(dir / "old catalog.po", "");
    WriteFile(dir / "new.po", "");
    CDlg_Quillmere dlg;
    ShowOnScreen(dlg);

    struct Row
    {
        wxTextCtrl* field;
        wxButton* button;
        const char* title;
        std::string chosen;
    };
    const Row rows[] = {
#ifndef __WINDOWS__
        // The Windows hook can answer only with one path, which a dialog that
        // lets several be chosen does not report as chosen.
        {dlg.m_pTextOldFileLoc, dlg.m_pBtnOldFileLoc, "Select the old po file",
         dir / "old catalog.po"},
#endif
        {dlg.m_pTextNewFileLoc, dlg.m_pBtnNewFileLoc, "Select the new po file", dir / "new.po"},
        {dlg.m_pTextSaveFileLoc, dlg.m_pBtnSaveFileLoc, "Select a file", dir / "not yet.po"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.title);
        row.field->SetValue("/somewhere/else.po");
        ChooseInDialog(row.button, row.title, row.chosen);
        EXPECT_EQ(row.field->GetValue(), wxString::FromUTF8(row.chosen));
    }
    dlg.Hide();
}

#ifdef __WXGTK__
namespace
{
// Presses the button and, in the real GTK dialog it opens, selects the file
// by its name's own bytes, as a click in the dialog's list does, then OK.
class PickInDialog : public wxModalDialogHook
{
public:
    PickInDialog(wxButton* button, const std::string& path) : m_path(path)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
        Register();
        m_timer.Start(100);
        PressButton(button);
    }
    ~PickInDialog() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!dynamic_cast<wxFileDialog*>(dialog))
        {
            ADD_FAILURE() << "a box instead of the chosen file";
            return wxID_OK;
        }
        m_dialog = dialog;
        m_steps = 0;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_dialog = nullptr; }

private:
    // The dialog reads its folder after it opens: the file is selected once
    // it is there. Cancelled after half a minute rather than hang the test.
    void Step()
    {
        if (!m_dialog)
            return;
        auto* chooser = GTK_FILE_CHOOSER(m_dialog->GetHandle());
        gchar* selected = gtk_file_chooser_get_filename(chooser);
        if (selected && m_path == selected)
            gtk_dialog_response(GTK_DIALOG(m_dialog->GetHandle()), GTK_RESPONSE_ACCEPT);
        else if (++m_steps > 300)
            m_dialog->EndModal(wxID_CANCEL);
        else
            gtk_file_chooser_set_filename(chooser, m_path.c_str());
        g_free(selected);
    }

    std::string m_path;
    wxTimer m_timer;
    wxDialog* m_dialog = nullptr;
    int m_steps = 0;
};
} // namespace

// A file from an old archive, its name in ISO-8859-1: each row takes that
// very file, and the settings file keeps its name's bytes in place of the
// paths it held.
TEST(FileChooser, ANameThatIsNotUtf8IsTakenAsItIs)
{
    TempDir dir;
    const std::string chosen = dir / "caf\xe9.po";
    WriteFile(chosen, "");
    WriteFile(TestAppDir() + "/Quillmere.ini",
              "OldPath=/po/old.po\nNewPath=/po/new.po\nSavePath=/po/out.po\n");
    {
        CDlg_Quillmere dlg;
        ShowOnScreen(dlg);
        for (auto [field, button] : {std::pair(dlg.m_pTextOldFileLoc, dlg.m_pBtnOldFileLoc),
                                     std::pair(dlg.m_pTextNewFileLoc, dlg.m_pBtnNewFileLoc),
                                     std::pair(dlg.m_pTextSaveFileLoc, dlg.m_pBtnSaveFileLoc)})
        {
            field->SetValue("/somewhere/else.po");
            PickInDialog pick(button, chosen);
            EXPECT_EQ(std::string(field->GetValue().fn_str()), chosen);
        }
        dlg.Hide();
    }
    EXPECT_EQ(ReadFile(TestAppDir() + "/Quillmere.ini"),
              "OldPath=" + chosen + "\nNewPath=" + chosen + "\nSavePath=" + chosen + "\n");
}
#endif

#ifdef __WINDOWS__
namespace
{
// Answers the file dialog as FileDialogRecorder does, and records each box
// shown after it.
class ChooserAndBoxes : public FileDialogRecorder
{
public:
    std::vector<std::pair<wxString, long>> boxes; // message and style

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        {
            boxes.emplace_back(box->GetMessage(), box->GetMessageDialogStyle());
            return wxID_OK;
        }
        return FileDialogRecorder::Enter(dialog);
    }
};
} // namespace

// Windows takes an output such as nul.po for a device, where the catalog
// would be lost: the output's chooser says so, and its field keeps its path.
TEST(FileChooser, AnOutputNamedAfterADeviceIsRefusedThere)
{
    const wxString kept = "C:\\po\\out.po";
    struct Case
    {
        const char* chosen;
        const char* box; // nullptr: taken
    };
    const Case cases[] = {
        {"C:\\po\\nul.po", "Quillmere cannot write the output to \"C:\\po\\nul.po\": Windows "
                           "reserves the name \"NUL\" for a device, whatever its extension; "
                           "choose another name."},
        {"D:\\Com3.po.bak", "Quillmere cannot write the output to \"D:\\Com3.po.bak\": Windows "
                            "reserves the name \"COM3\" for a device, whatever its extension; "
                            "choose another name."},
        {"C:\\po\\null.po", nullptr},
    };
    CDlg_Quillmere dlg;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        dlg.m_pTextSaveFileLoc->SetValue(kept);
        ChooserAndBoxes recorder;
        recorder.answer = c.chosen;
        PressButton(dlg.m_pBtnSaveFileLoc);

        ASSERT_EQ(recorder.opened.size(), 1u);
        if (c.box)
        {
            ASSERT_EQ(recorder.boxes.size(), 1u);
            EXPECT_EQ(recorder.boxes[0].first, c.box);
            EXPECT_EQ(recorder.boxes[0].second, wxOK | wxCENTRE | wxICON_ERROR);
            EXPECT_EQ(dlg.m_pTextSaveFileLoc->GetValue(), kept);
        }
        else
        {
            EXPECT_TRUE(recorder.boxes.empty());
            EXPECT_EQ(dlg.m_pTextSaveFileLoc->GetValue(), c.chosen);
        }
    }
}
#endif
