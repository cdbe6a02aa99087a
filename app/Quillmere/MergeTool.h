#ifndef MERGE_TOOL_H
#define MERGE_TOOL_H

#include "CatalogCounter.h"

#include <wx/string.h>

struct ToolProgress;

struct MergeResult
{
    enum Outcome
    {
        Merged,   // 'counts' says what the output catalog holds
        Failed,   // 'reason' says what went wrong, in the user's terms
        Cancelled // by the user; nothing changed
    } outcome;
    wxString reason;
    CatalogCounts counts;
};

// Runs GNU gettext's msgmerge on the old and new catalogs, without a command
// interpreter. Its output passes through this program into a pending file,
// every write checked and counted, and takes the output file's place only
// when msgmerge succeeded and all of it is written; on any failure the output
// file and the inputs are left exactly as they were. The program's windows
// stay disabled, but painted, until it is done; 'progress' shows how far it
// got and carries the user's request to stop.
MergeResult RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                        ToolProgress& progress);

#endif
