#ifndef DLG_QUILLMERE_H
#define DLG_QUILLMERE_H

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <array>
#include <vector>

class wxStaticText;
class wxTextCtrl;
class wxButton;
class wxFileConfig;
class wxSizer;
class wxSizerFlags;
struct MergeResult;
class Merge;
class MergeBatch;

// The program's only window: three path rows (old, new and output catalog)
// and the Merge and Exit buttons.
class CDlg_Quillmere : public wxDialog
{
public:
    CDlg_Quillmere();
    virtual ~CDlg_Quillmere();

    // Window and layout (Dlg_Quillmere.cpp)
    void CreateControls();
    wxSizer* CreateButtonBar(const wxSizerFlags& cell);
    void FitToPaths();

    void OnBtnCancel(wxCommandEvent& event);
    void OnStopSignal();
    void OnCharHook(wxKeyEvent& event);
    void OnPathChanged(wxCommandEvent& event);
    void OnPathFieldSize(wxSizeEvent& event);

    // File choosers (Dlg_Quillmere_FileChoosers.cpp)
    void OnBtnOldFileLoc(wxCommandEvent& event);
    void OnBtnNewFileLoc(wxCommandEvent& event);
    void OnBtnSaveFileLoc(wxCommandEvent& event);

    // Merging (Dlg_Quillmere_Merge.cpp; several catalogs:
    // Dlg_Quillmere_MergeSeveral.cpp)
    bool DoMerge();
    bool DoMergeSeveral();
    void OnBtnOK(wxCommandEvent& event);

    // The old row's catalogs, one or several (Dlg_Quillmere_OldCatalogs.cpp)
    wxArrayString OldPaths() const;
    void SetOldPaths(const wxArrayString& paths);
    // Chosen or dropped: several, with the output made a folder; one, with
    // an output folder made the file of its name there.
    void TakeOldPaths(const wxArrayString& paths);
    void TakeOldPath(const wxString& path);

    // Path settings (Dlg_Quillmere_Paths.cpp)
    bool GetInstallPath(wxString& path);
    void SetDefaultPaths();
    void LoadPathsFromConfig();
    void InitPaths(bool stored);
    void InitPathSettings();
    void SavePathsToConfig();

    wxStaticText* m_pLabelOldFile;
    wxStaticText* m_pLabelNewFile;
    wxStaticText* m_pLabelSaveFile;
    wxTextCtrl* m_pTextOldFileLoc;
    wxTextCtrl* m_pTextNewFileLoc;
    wxTextCtrl* m_pTextSaveFileLoc;
    wxButton* m_pBtnOldFileLoc;
    wxButton* m_pBtnNewFileLoc;
    wxButton* m_pBtnSaveFileLoc;
    wxButton* m_pBtnOK;
    wxButton* m_pBtnCancel;
    wxFileConfig* m_pConfig;

private:
    // A path row, described once: its controls, its label and its button's
    // name (for screen readers and tooltips), the settings key of its path,
    // and its file chooser's title and filter. The output's chooser has no
    // title: it opens without looking at the field, as the output is usually
    // a file still to be named.
    struct PathRow
    {
        wxStaticText* CDlg_Quillmere::*label;
        wxTextCtrl* CDlg_Quillmere::*field;
        wxButton* CDlg_Quillmere::*button;
        const char* buttonId;
        const char* settingsKey;
        wxString labelText, buttonName, chooserTitle, wildcard;
    };
    static std::array<PathRow, 3> PathRows(); // old, new, output

    void ChooseCatalog(const PathRow& row);
    void TakeChosenPath(wxTextCtrl* field, const wxString& path);
    void UnreadableName();
    void ShowFinished(const wxString& outPath, const MergeResult& result);
    void ShowFailure(const MergeResult& result);
    bool AskToMergeAnyway(const wxString& question);
    void ShowPathEnd(wxTextCtrl* field);
    [[noreturn]] void EndOnSignal();

    void ShowSeveralFinished(const wxString& folder, const std::vector<wxString>& names,
                             const std::vector<MergeResult>& results);

    wxString m_settingsPath;        // decided once, at start
    wxArrayString m_oldPaths;       // several old catalogs; empty: the old field's one path
    Merge* m_pMerge = nullptr;      // the running one, until its output is written
    MergeBatch* m_pBatch = nullptr; // the running several, until their outputs are written

    DECLARE_EVENT_TABLE()
};

#endif
