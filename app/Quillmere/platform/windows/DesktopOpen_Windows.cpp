/*
 * Opens a file with the application registered for its extension, telling a missing application
 * apart from a failed start.
 */
#include "DesktopOpen.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

bool OpenInDesktopApp(const wxString& path, OpenFailure& why)
{
    // Asked first: without one, Windows would offer to look in the Store.
    wchar_t command[MAX_PATH];
    DWORD size = MAX_PATH;
    const HRESULT found = AssocQueryStringW(
        ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND,
        (L"." + path.AfterLast('.').ToStdWstring()).c_str(), L"open", command, &size);
    // E_POINTER means the command exists but is longer than the buffer; only its existence matters
    // here.
    if (FAILED(found) && found != E_POINTER)
    {
        why.noApplication = true;
        return false;
    }
    SHELLEXECUTEINFOW run = {};
    run.cbSize = sizeof run;
    // Windows shows no error box of its own, so a failure reaches the caller only through 'why'.
    run.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = L"open";
    run.lpFile = path.wc_str();
    run.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&run))
        return true;
    why.code = GetLastError();
    return false;
}
