#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include "MergeBatch.h"

#include <wx/arrstr.h>

#include <vector>

// Quillmere started with arguments: merges for a shell, a script or CI, with
// no window and so no display, in the user's language.
//
//     quillmere merge OLD NEW OUTPUT
//     quillmere update [--output-dir DIR] TEMPLATE CATALOG_OR_FOLDER...
//     quillmere --help | --version
//
// 'args' are those after the program's name; 'notKept', one of them that
// would name another file than the one given, if any. The result is the exit
// status.
int RunCommandLine(const wxArrayString& args, const wxString& notKept);

enum ExitStatus
{
    AllMerged = 0, // every merge done and proven
    NotAll = 1,    // any failed, was refused or stopped: those as they were
    UsageError = 2
};

// Merges the catalogs side by side, as many at once as the machine has
// cores: a line for each as it ends, named by its old catalog's path, then
// how many were merged.
ExitStatus UpdateCatalogs(const std::vector<MergeBatch::Catalog>& catalogs);

// One merge, told as the Merge button's box tells it.
ExitStatus MergeOne(const MergeBatch::Catalog& catalog);

#endif
