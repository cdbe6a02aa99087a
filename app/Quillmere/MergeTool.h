#ifndef MERGE_TOOL_H
#define MERGE_TOOL_H

#include <wx/string.h>

#include <string>

// Runs GNU gettext's msgmerge on the old and new catalogs, without a command
// interpreter. Its output goes to a new file beside the output file, which
// replaces the output file only when msgmerge succeeds; on any failure the
// output file and the inputs are left exactly as they were. The program's
// windows stay disabled, but painted, while msgmerge runs.
// On failure returns false and says in 'reason' what went wrong.
bool RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                 wxString& reason);

// msgmerge's standard error as the user should read it: without the progress
// dots, and no more than a screenful.
wxString ToolErrorsForUser(const std::string& stderrText);

#endif
