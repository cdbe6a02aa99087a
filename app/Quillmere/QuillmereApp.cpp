#include "QuillmereApp.h"
#include "CommandLine.h"
#include "Console.h"
#include "Dlg_Quillmere.h"
#include "Display.h"
#include "StopSignals.h"
#include "Translations.h"

#include <wx/init.h>
#include <wx/intl.h>
#include <wx/uilocale.h>

#include <cstdio>
#include <cstdlib>

wxIMPLEMENT_APP_NO_MAIN(CQuillmereApp);

// With arguments, a command for a shell or a script: no window, so the
// toolkit, which would want a display, is never started; wxWidgets' base
// alone, as for a console program. Without, the dialog.
int main(int argc, char** argv)
{
    if (argc < 2)
        return wxEntry(argc, argv);
    wxApp::SetInstance(new wxAppConsole);
    // The arguments are taken below, as file names are: wxWidgets' own
    // taking would warn of any it cannot read.
    int none = 1;
    const wxInitializer base(none, argv);
    if (!base.IsOk())
        return NotAll;
    wxUILocale::UseDefault();
    UseUserLanguage();
    UseFileNameCharset();
    return RunCommandLine(CommandArguments(argc, argv), ArgumentNotKept(argc, argv));
}

CQuillmereApp::~CQuillmereApp() {}

wxLayoutDirection CQuillmereApp::GetLayoutDirection() const
{
    return m_layoutDirection;
}

// The base OnInit() is deliberately not called: the dialog takes no
// command-line options. Returning false means the framework never enters a
// main loop and the process ends with status -1.
bool CQuillmereApp::OnInit()
{
    // Numbers in the user's own format ("2,247" or "2.247").
    wxUILocale::UseDefault();
    UseUserLanguage();
    m_layoutDirection = TextsLayoutDirection();
    // Without a window there is no one to tell but the terminal, and a
    // status that says it went wrong.
    if (!DisplayTakesInput())
    {
        // TRANSLATORS: %s says why, as in "the display has no keyboard or
        // pointer".
        const wxString text = _("Quillmere cannot show its window: %s.");
        std::fputs(wxString::Format(text, _("the display has no keyboard or pointer")).utf8_str(),
                   stderr);
        std::fputs("\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    {
        CDlg_Quillmere dlg;
        const StopSignals signals([&dlg] { dlg.OnStopSignal(); });
        dlg.ShowModal();
    } // destroyed here, so the paths are stored before the process ends

    return false;
}
