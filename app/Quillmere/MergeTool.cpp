#include "MergeTool.h"

#include <wx/tokenzr.h>

wxString ToolErrorsForUser(const std::string& stderrText)
{
    const size_t maxLines = 12;

    wxString shown;
    size_t lines = 0, dropped = 0;
    wxStringTokenizer tokens(wxString::FromUTF8Unchecked(stderrText), "\r\n", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens())
    {
        // Progress is a run of dots, ended by " done." when the merge gets there.
        wxString line = tokens.GetNextToken();
        const size_t text = line.find_first_not_of('.');
        line = text == wxString::npos ? wxString() : line.substr(text).Trim(false).Trim();
        if (line.empty() || line == "done.")
            continue;
        if (lines++ < maxLines)
            shown << line << '\n';
        else
            ++dropped;
    }
    if (dropped)
        shown << wxString::Format("(%zu more lines)\n", dropped);
    return shown.Trim();
}
