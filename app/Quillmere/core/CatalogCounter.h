#ifndef CATALOG_COUNTER_H
#define CATALOG_COUNTER_H

#include "CatalogReader.h"

#include <wx/string.h>

#include <cstddef>

// What a gettext catalog holds, counted as gettext's own tools count it: a
// message is untranslated when its (first) translation is empty, else fuzzy
// when flagged so, else translated; a plural entry is one message; the header
// is none. Obsolete entries ("#~") are counted apart, and like gettext this
// ignores those without a translation.
struct CatalogCounts
{
    size_t messages = 0, translated = 0, untranslated = 0, fuzzy = 0, obsolete = 0;
    // Whether the text ends where a catalog may end: after a whole line, with
    // no entry left without its translation. A catalog cut short mid-entry
    // does not.
    bool complete = true;

    void Add(const CatalogEntry& entry);

    // "2,247 messages: 1,412 translated, 835 untranslated, 0 fuzzy. 412
    // obsolete entries kept." with the numbers in the user's locale.
    wxString Summary() const;
};

// A count as the user writes numbers: "2,247" or "2.247".
wxString Number(size_t n);

#endif
