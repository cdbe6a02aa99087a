// The dialog window: construction, layout, the event table, Exit and teardown.

#include "Dlg_Quillmere.h"
#include "Accessible.h"
#include "MergeBatch.h"
#include "MergeTool.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// A file dragged onto a row, from a file manager say, becomes that row's
// path, and several dropped on the old row its catalogs; whatever they are,
// the merge reports what it cannot read.
class PathDropTarget : public wxFileDropTarget
{
public:
    PathDropTarget(CDlg_Quillmere* dialog, wxTextCtrl* field) : m_dialog(dialog), m_field(field) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (files.empty())
            return false;
        if (m_field != m_dialog->m_pTextOldFileLoc)
            m_field->SetValue(files[0]);
        else if (files.size() > 1)
            m_dialog->TakeOldPaths(files);
        else
            m_dialog->TakeOldPath(files[0]);
        return true;
    }

private:
    CDlg_Quillmere* m_dialog;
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
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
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

namespace
{
// GTK takes the space before "*.po" as part of the pattern, and then neither
// filters nor names the filter; the pattern therefore starts right after '|'.
// Every chooser also offers all files.
wxString CatalogWildcard()
{
    // TRANSLATORS: a file chooser's filter.
    return _("Po files(*.po)") + " |*.po|" + wxGetTranslation(wxALL_FILES);
}
} // namespace

std::array<CDlg_Quillmere::PathRow, 3> CDlg_Quillmere::PathRows()
{
    using D = CDlg_Quillmere;
    return {{
        {&D::m_pLabelOldFile, &D::m_pTextOldFileLoc, &D::m_pBtnOldFileLoc, "m_pBtnOldFileLoc",
         "OldPath", _("Old .po file :"),
         // TRANSLATORS: the "..." buttons, as a screen reader reads them and
         // as their tooltips say.
         _("Choose the old catalog"), _("Select the old po file"), CatalogWildcard()},
        {&D::m_pLabelNewFile, &D::m_pTextNewFileLoc, &D::m_pBtnNewFileLoc, "m_pBtnNewFileLoc",
         "NewPath", _("New .po file :"), _("Choose the new catalog"), _("Select the new po file"),
         // The new catalog is most often a template (.pot).
         // TRANSLATORS: a file chooser's filter.
         _("Po and template files (*.po;*.pot)") + "|*.po;*.pot|" + CatalogWildcard()},
        {&D::m_pLabelSaveFile, &D::m_pTextSaveFileLoc, &D::m_pBtnSaveFileLoc, "m_pBtnSaveFileLoc",
         "SavePath", _("Output .po File:"), _("Choose the output catalog"), wxString(),
         CatalogWildcard()},
    }};
}

// Each row: its label, its path field, which takes the width the dialog
// gains, and its "..." button; below, Merge and Exit side by side in the
// middle. The rows share three quarters of the height the dialog gains.
void CDlg_Quillmere::CreateControls()
{
    const wxSizerFlags cell = wxSizerFlags().CenterVertical().Border(wxALL, FromDIP(5));
    auto* grid = new wxFlexGridSizer(3);
    grid->AddGrowableCol(1);
    // Creation order is the Tab order: along each row, then Merge and Exit.
    // A label is created just before its field, so that the toolkit names
    // the field after it for screen readers.
    const auto rows = PathRows();
    for (const PathRow& row : rows)
    {
        auto* label = this->*row.label = new wxStaticText(this, wxID_ANY, row.labelText);
        auto* field = this->*row.field =
                          new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, wxTE_READONLY);
        auto* button = this->*row.button =
                           new wxButton(this, XRCID(row.buttonId), "...", wxDefaultPosition,
                                        wxDefaultSize, wxBU_EXACTFIT);
        // A screen reader would read "..." as "dot dot dot". The toolkit
        // relates the field to its label; the name says it too.
        SetAccessibleName(button, row.buttonName);
        button->SetToolTip(row.buttonName);
        SetAccessibleName(field, row.labelText);
        // A path reads left to right in every language, also in a mirrored
        // dialog. On Windows a field's own direction is only its text's: the
        // field's mirroring, which it takes from the dialog, is the window's.
        field->SetLayoutDirection(wxLayout_LeftToRight);
        field->wxWindow::SetLayoutDirection(wxLayout_LeftToRight);

        // Wide, but no taller than a field is.
        auto* stretch = new wxBoxSizer(wxHORIZONTAL);
        stretch->Add(field, wxSizerFlags(cell).Proportion(1));
        grid->Add(label, cell);
        grid->Add(stretch, wxSizerFlags().Expand());
        grid->Add(button, cell);

        field->Bind(wxEVT_TEXT, &CDlg_Quillmere::OnPathChanged, this);
        field->Bind(wxEVT_SIZE, &CDlg_Quillmere::OnPathFieldSize, this);
        for (wxWindow* window : {(wxWindow*)label, (wxWindow*)field, (wxWindow*)button})
            window->SetDropTarget(new PathDropTarget(this, field));
    }
    for (size_t i = 0; i < rows.size(); ++i)
        grid->AddGrowableRow(i);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, wxSizerFlags(3).Expand());
    top->Add(CreateButtonBar(cell), wxSizerFlags(1).Expand());
    SetSizer(top, true);
    // Not fitted: the dialog starts at the framework's default size, and
    // FitToPaths() widens it for the paths it shows.
    Layout();
}

// Merge and Exit side by side in the middle: Alt+M and Alt+X; Return merges.
wxSizer* CDlg_Quillmere::CreateButtonBar(const wxSizerFlags& cell)
{
    // TRANSLATORS: "&" marks the letter that Alt presses the button with.
    m_pBtnOK = new wxButton(this, XRCID("m_pBtnOK"), _("&Merge"));
    m_pBtnCancel = new wxButton(this, XRCID("m_pBtnCancel"), _("E&xit"));
    m_pBtnOK->SetDefault();
    auto* buttonBar = new wxBoxSizer(wxHORIZONTAL);
    buttonBar->AddStretchSpacer();
    buttonBar->Add(m_pBtnOK, cell);
    buttonBar->Add(m_pBtnCancel, cell);
    buttonBar->AddStretchSpacer();
    return buttonBar;
}

// Wide enough to show each path whole, but no wider than nine tenths of the
// screen, and never narrower than the framework's default. The fields take
// all the width the dialog gains; a field's minimum size may make one step
// fall short, hence a few.
void CDlg_Quillmere::FitToPaths()
{
    const int widest = wxDisplay(this).GetClientArea().GetWidth() * 9 / 10;
    for (int step = 0; step < 4; ++step)
    {
        int missing = 0;
        for (const PathRow& row : PathRows())
        {
            wxTextCtrl* field = this->*row.field;
            // Text measured before the window is shown comes out a few
            // pixels narrower than it will be drawn: two characters spare.
            const int text = field->GetTextExtent(field->GetValue()).x + 2 * field->GetCharWidth();
            const int needed = field->GetSizeFromTextSize(text).x;
            missing = std::max(missing, needed - field->GetSize().x);
        }
        const int width = std::min(GetSize().x + missing, widest);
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
    if (field == m_pTextOldFileLoc)
        m_oldPaths.clear(); // one path now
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
// merge hears it as it hears Cancel, except that an output already being
// written into is completed first; DoMerge() then ends the program.
// Otherwise the program ends now, as Exit ends it.
void CDlg_Quillmere::OnStopSignal()
{
    if (m_pMerge)
        m_pMerge->Stop(StopRequest::Outside);
    else if (m_pBatch)
        m_pBatch->Stop(StopRequest::Outside);
    else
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
