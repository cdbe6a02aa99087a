// The dialog window: construction, layout, the event table, Exit and teardown.

#include "Dlg_Quillmere.h"
#include "Accessible.h"
#include "ToolRunner.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{
// A file dragged onto a row, from a file manager say, becomes that row's
// path; whatever it is, the merge reports what it cannot read.
class PathDropTarget : public wxFileDropTarget
{
public:
    explicit PathDropTarget(wxTextCtrl* field) : m_field(field) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (files.empty())
            return false;
        m_field->SetValue(files[0]);
        return true;
    }

private:
    wxTextCtrl* m_field;
};
} // namespace

// The identifiers are looked up by name (XRCID) rather than taken from the
// stock ones: wxID_OK and wxID_CANCEL would bring the toolkit's own labels,
// icons and key handling to Merge and Exit. CreateControls() asks for the
// same names and gets the same numbers.
BEGIN_EVENT_TABLE(CDlg_Quillmere, wxDialog)
EVT_BUTTON(XRCID("m_pBtnOldFileLoc"), CDlg_Quillmere::OnBtnOldFileLoc)
EVT_BUTTON(XRCID("m_pBtnNewFileLoc"), CDlg_Quillmere::OnBtnNewFileLoc)
EVT_BUTTON(XRCID("m_pBtnSaveFileLoc"), CDlg_Quillmere::OnBtnSaveFileLoc)
EVT_BUTTON(XRCID("m_pBtnOK"), CDlg_Quillmere::OnBtnOK)
EVT_BUTTON(XRCID("m_pBtnCancel"), CDlg_Quillmere::OnBtnCancel)
EVT_CHAR_HOOK(CDlg_Quillmere::OnCharHook)
END_EVENT_TABLE()

CDlg_Quillmere::CDlg_Quillmere()
    : m_pLabelOldFile(nullptr), m_pLabelNewFile(nullptr), m_pLabelSaveFile(nullptr),
      m_pTextOldFileLoc(nullptr), m_pTextNewFileLoc(nullptr), m_pTextSaveFileLoc(nullptr),
      m_pBtnOldFileLoc(nullptr), m_pBtnNewFileLoc(nullptr), m_pBtnSaveFileLoc(nullptr),
      m_pBtnOK(nullptr), m_pBtnCancel(nullptr), m_pConfig(nullptr)
{
    Create(nullptr, wxID_ANY, _("Merge Po file"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog");
    CreateControls();
    InitPathSettings();
    FitToPaths();
}

// The paths are stored while the fields still exist.
CDlg_Quillmere::~CDlg_Quillmere()
{
    if (m_pConfig)
        SavePathsToConfig();
}

void CDlg_Quillmere::CreateControls()
{
    const int ctrlFlags = wxALIGN_CENTER_VERTICAL | wxALL;
    const int border = 5;

    auto makeLabel = [this](const wxString& text)
    {
        auto* label = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                       "staticText");
        label->Wrap(-1);
        return label;
    };
    auto makeField = [this]()
    {
        return new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY, wxDefaultValidator, "text");
    };
    auto makeButton = [this](const char* idName, const wxString& text, long style)
    {
        return new wxButton(this, XRCID(idName), text, wxDefaultPosition, wxDefaultSize, style,
                            wxDefaultValidator, "button");
    };

    // Creation order is the Tab order: along each row, then Merge and Exit.
    // A label is created just before its field, so that the toolkit names
    // the field after it for screen readers.
    m_pLabelOldFile = makeLabel(_("Old .po file :"));
    m_pTextOldFileLoc = makeField();
    m_pBtnOldFileLoc = makeButton("m_pBtnOldFileLoc", "...", wxBU_EXACTFIT);
    m_pLabelNewFile = makeLabel(_("New .po file :"));
    m_pTextNewFileLoc = makeField();
    m_pBtnNewFileLoc = makeButton("m_pBtnNewFileLoc", "...", wxBU_EXACTFIT);
    m_pLabelSaveFile = makeLabel(_("Output .po File:"));
    m_pTextSaveFileLoc = makeField();
    m_pBtnSaveFileLoc = makeButton("m_pBtnSaveFileLoc", "...", wxBU_EXACTFIT);
    // Alt+M and Alt+X; Return merges.
    // TRANSLATORS: "&" marks the letter that Alt presses the button with.
    m_pBtnOK = makeButton("m_pBtnOK", _("&Merge"), 0);
    m_pBtnCancel = makeButton("m_pBtnCancel", _("E&xit"), 0);
    m_pBtnOK->SetDefault();
    // A screen reader would read each "..." as "dot dot dot".
    // TRANSLATORS: the "..." buttons, as a screen reader reads them and as
    // their tooltips say.
    for (auto [button, name] : {std::pair(m_pBtnOldFileLoc, _("Choose the old catalog")),
                                std::pair(m_pBtnNewFileLoc, _("Choose the new catalog")),
                                std::pair(m_pBtnSaveFileLoc, _("Choose the output catalog"))})
    {
        SetAccessibleName(button, name);
        button->SetToolTip(name);
    }

    // A column of three equally tall rows, one control in each.
    auto makeColumn = [&](wxWindow* top, wxWindow* middle, wxWindow* bottom, int ctrlProportion)
    {
        auto* column = new wxBoxSizer(wxVERTICAL);
        for (wxWindow* ctrl : {top, middle, bottom})
        {
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            row->Add(ctrl, ctrlProportion, ctrlFlags, border);
            column->Add(row, 1, wxEXPAND, 0);
        }
        return column;
    };

    auto* pathArea = new wxBoxSizer(wxHORIZONTAL);
    pathArea->Add(makeColumn(m_pLabelOldFile, m_pLabelNewFile, m_pLabelSaveFile, 0), 5, wxEXPAND,
                  0);
    pathArea->Add(makeColumn(m_pTextOldFileLoc, m_pTextNewFileLoc, m_pTextSaveFileLoc, 1), 10,
                  wxEXPAND, 0);
    pathArea->Add(makeColumn(m_pBtnOldFileLoc, m_pBtnNewFileLoc, m_pBtnSaveFileLoc, 0), 1, wxEXPAND,
                  0);
    pathArea->Add(0, 0, 1, wxEXPAND, 0);

    auto* buttonBar = new wxBoxSizer(wxHORIZONTAL);
    buttonBar->Add(0, 0, 1, wxEXPAND, 0);
    buttonBar->Add(m_pBtnOK, 0, ctrlFlags, border);
    buttonBar->Add(m_pBtnCancel, 0, ctrlFlags, border);
    buttonBar->Add(0, 0, 1, wxEXPAND, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(pathArea, 3, wxEXPAND, 0);
    top->Add(buttonBar, 1, wxEXPAND, 0);

    SetSizer(top, true);
    // Not fitted: the dialog starts at the framework's default size, and
    // FitToPaths() widens it for the paths it shows.
    Layout();

    struct Row
    {
        wxWindow* label;
        wxTextCtrl* field;
        wxWindow* button;
    };
    for (const Row& row : {Row{m_pLabelOldFile, m_pTextOldFileLoc, m_pBtnOldFileLoc},
                           Row{m_pLabelNewFile, m_pTextNewFileLoc, m_pBtnNewFileLoc},
                           Row{m_pLabelSaveFile, m_pTextSaveFileLoc, m_pBtnSaveFileLoc}})
    {
        // The toolkit relates the field to its label; the name says it too.
        SetAccessibleName(row.field, row.label->GetLabel());
        row.field->Bind(wxEVT_TEXT, &CDlg_Quillmere::OnPathChanged, this);
        row.field->Bind(wxEVT_SIZE, &CDlg_Quillmere::OnPathFieldSize, this);
        for (wxWindow* window : {row.label, (wxWindow*)row.field, row.button})
            window->SetDropTarget(new PathDropTarget(row.field));
    }
}

// Wide enough to show each path whole, but no wider than nine tenths of the
// screen, and never narrower than the framework's default. The columns keep
// their proportions; the minimum sizes in the sizer make one step inexact,
// hence a few.
void CDlg_Quillmere::FitToPaths()
{
    const int widest = wxDisplay(this).GetClientArea().GetWidth() * 9 / 10;
    for (int step = 0; step < 4; ++step)
    {
        int missing = 0;
        for (wxTextCtrl* field : {m_pTextOldFileLoc, m_pTextNewFileLoc, m_pTextSaveFileLoc})
        {
            // Text measured before the window is shown comes out a few
            // pixels narrower than it will be drawn: two characters spare.
            const int text = field->GetTextExtent(field->GetValue()).x + 2 * field->GetCharWidth();
            const int needed = field->GetSizeFromTextSize(text).x;
            missing = std::max(missing, needed - field->GetSize().x);
        }
        // The fields get 10 of every 17 pixels the dialog grows by.
        const int width = std::min(GetSize().x + (missing * 17 + 9) / 10, widest);
        if (missing <= 0 || width <= GetSize().x)
            return;
        SetSize(width, GetSize().y);
        Layout();
    }
}

// Escape ends the dialog as Exit does. (The framework's own Escape handling
// looks for a Cancel or OK button, and this dialog has neither.) Return in a
// path field merges.
void CDlg_Quillmere::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE && !event.HasAnyModifiers())
        Close(false);
    // A read-only field does not pass Return on to the default button by
    // itself (GTK).
    else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers() &&
             dynamic_cast<wxTextCtrl*>(FindFocus()))
    {
        wxCommandEvent click(wxEVT_BUTTON, m_pBtnOK->GetId());
        click.SetEventObject(m_pBtnOK);
        m_pBtnOK->GetEventHandler()->ProcessEvent(click);
    }
    else
        event.Skip();
}

// A path longer than its field shows its end, the file name; the tooltip
// shows it whole.
void CDlg_Quillmere::OnPathChanged(wxCommandEvent& event)
{
    auto* field = static_cast<wxTextCtrl*>(event.GetEventObject());
    field->SetToolTip(field->GetValue());
    ShowPathEnd(field);
    event.Skip();
}

// Again whenever the field's width changes: Windows keeps a field scrolled
// as it was when it grows.
void CDlg_Quillmere::OnPathFieldSize(wxSizeEvent& event)
{
    ShowPathEnd(static_cast<wxTextCtrl*>(event.GetEventObject()));
    event.Skip();
}

// From the start, then as little further as the end needs: a path that fits
// is shown whole.
void CDlg_Quillmere::ShowPathEnd(wxTextCtrl* field)
{
    field->SetInsertionPoint(0);
    field->SetInsertionPointEnd();
}

// Exit closes like the title-bar close box, which ends the modal loop with
// wxID_CANCEL.
void CDlg_Quillmere::OnBtnCancel(wxCommandEvent& WXUNUSED(event))
{
    Close(false);
}

// A request to stop from outside (a logout, a closed terminal). A running
// merge sees it at its next tick and stops as Cancel stops it, except that
// an output already being written into is completed first; DoMerge() then
// ends the program. Otherwise the program ends now, as Exit ends it.
void CDlg_Quillmere::OnStopSignal()
{
    if (!m_merging)
        EndOnSignal();
}

// As Exit ends the program, from wherever it is: a box or a chooser may be
// open, each in a modal loop that cannot be ended from here, so the paths
// are saved now and the process ends with Exit's status. Whatever goes wrong
// in saving goes to the terminal; no one is left to read a box.
void CDlg_Quillmere::EndOnSignal()
{
    wxLog::SetActiveTarget(new wxLogStderr); // the process ends before either would be freed
    SavePathsToConfig();
    std::fflush(nullptr);
    std::_Exit(255);
}
