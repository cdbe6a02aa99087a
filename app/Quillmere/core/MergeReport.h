#ifndef MERGE_REPORT_H
#define MERGE_REPORT_H

#include "CatalogReader.h"

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <deque>
#include <vector>

// What a merge changed since the old catalog, message by message (a message
// being its context and original text), and whether every translation of the
// old catalog is in the output.
struct MergeReport
{
    enum Group
    {
        New,      // the old catalog did not have it: to translate
        Gone,     // translated, and no longer in the new catalog: kept as obsolete
        Back,     // an obsolete entry of the old catalog, used again
        ToReview, // translated, and marked fuzzy by the merge
        Lost,     // a translation of the old catalog that the output lacks
        Groups
    };
    struct List
    {
        size_t count = 0;
        std::vector<wxString> first; // the first few, by original text
    };

    bool checked = false;    // the old catalog was read, so the lists hold
    size_t translations = 0; // of the old catalog: fuzzy and obsolete ones too
    List lists[Groups];

    // The lines under the totals: what changed, and that no translation was
    // lost. Empty when the old catalog could not be read.
    wxString Lines() const;
    // The lists by original text, for the details; only the lost
    // translations where there are any.
    wxString Details() const;
    // Why the output was not replaced: how many translations would be lost,
    // and the first of them.
    wxString LostReason() const;
};

// The old catalog, as the report needs it: keys and hashes, not texts.
class OldCatalog
{
public:
    // Read only when 'path' is a regular file: reading anything else would
    // take its text away from msgmerge. Safe on a thread of its own.
    explicit OldCatalog(const std::wstring& path);
    bool Read() const { return m_read; }

private:
    friend class MergeCheck;
    struct Item
    {
        uint64_t key, first, all; // hashes of the message, its first translation, all of them
        bool plural, fuzzy, obsolete, translated;
        bool operator<(const Item& other) const { return key < other.key; }
    };
    std::wstring m_path;
    std::deque<Item> m_items; // by key; not one block, which growing would copy
    bool m_read = false;
};

// Checks the output's entries, as they stream past, against the old catalog.
class MergeCheck
{
public:
    explicit MergeCheck(const OldCatalog& old);
    void Add(const CatalogEntry& entry);
    // After the last entry. Names the lost translations from the old catalog.
    MergeReport Finish();

private:
    void Note(MergeReport::Group group, const CatalogEntry& entry);

    const OldCatalog& m_old;
    std::vector<bool> m_found; // each of the old catalog's items, once the output has it
    MergeReport m_report;
};

#endif
