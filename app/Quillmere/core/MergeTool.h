#ifndef MERGE_TOOL_H
#define MERGE_TOOL_H

#include "CatalogCounter.h"
#include "MergeReport.h"
#include "StopRequest.h"

#include <wx/string.h>

#include <functional>
#include <vector>

// How far msgmerge got: 'dots', one for every ten messages of the new
// catalog it has merged.
using MergeTick = std::function<void(unsigned long long dots)>;
// Asks the user 'question' before the output changes; true: go on.
using MergeQuestion = std::function<bool(const wxString& question)>;

struct MergeResult
{
    enum Outcome
    {
        Merged,   // 'counts' says what the output catalog holds, 'report' what changed
        Failed,   // 'reason' says what went wrong, in the user's terms; 'report'
                  // lists any translations that would have been lost
        Cancelled // by the user; nothing changed
    } outcome = Failed;
    wxString reason;
    CatalogCounts counts;
    MergeReport report;
    // msgmerge ran, and what it wrote was not taken: the reason says what
    // happened, and no advice about paths and contents fits it.
    bool refused = false;
    // What msgmerge said besides its progress, line by line, also when it
    // succeeded (a warning).
    std::vector<wxString> said;

    // The first of those lines, to show with the outcome.
    wxString SaidBriefly() const;
    // The report's lists, then all of those lines.
    wxString Details() const;
};

// Runs GNU gettext's msgmerge on the old and new catalogs, without a command
// interpreter. Its output passes through this program into a pending file,
// every write checked and counted, and takes the output file's place only
// when msgmerge succeeded and all of it is written; on any failure the output
// file and the inputs are left exactly as they were. Nor does it when a
// translation of the old catalog would be missing from the merged one.
// Nor when the output file changed since the merge began: another program
// saved it.
// 'tick' (may be empty) hears how far msgmerge got, every 100 ms; 'stop',
// read after each tick, ends the merge, changing nothing. Where most
// translated messages would become obsolete, 'ask' (may be empty: go on)
// decides whether the output changes.
MergeResult RunMsgmerge(const wxString& oldPath, const wxString& newPath, const wxString& outPath,
                        const MergeTick& tick, const StopRequest& stop,
                        const MergeQuestion& ask = nullptr);

#endif
