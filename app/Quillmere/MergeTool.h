#ifndef MERGE_TOOL_H
#define MERGE_TOOL_H

#include "CatalogCounter.h"
#include "MergeReport.h"
#include "ToolRunner.h"

#include <wx/string.h>

struct MergeResult
{
    enum Outcome
    {
        Merged,   // 'counts' says what the output catalog holds, 'report' what changed
        Failed,   // 'reason' says what went wrong, in the user's terms; 'report'
                  // lists any translations that would have been lost
        Cancelled // by the user; nothing changed
    } outcome;
    wxString reason;
    CatalogCounts counts;
    MergeReport report;
};

// Runs GNU gettext's msgmerge on the old and new catalogs, without a command
// interpreter. Its output passes through this program into a pending file,
// every write checked and counted, and takes the output file's place only
// when msgmerge succeeded and all of it is written; on any failure the output
// file and the inputs are left exactly as they were. Nor does it when a
// translation of the old catalog would be missing from the merged one.
// 'tick' (may be empty)
// hears how far msgmerge got, from its progress dots, and says when to stop;
// a stop changes nothing.
MergeResult RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                        const ToolTick& tick);

#endif
