#ifndef MERGE_REPORT_H
#define MERGE_REPORT_H

#include "CatalogReader.h"
#include "CharsetConverter.h"

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <deque>
#include <memory>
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

    bool checked = false; // the output was checked against the old catalog, so the lists hold
    // Where not: why, to follow a colon. The merge may go on unchecked only
    // where msgmerge alone could read the old catalog (a FIFO reads once).
    wxString uncheckedWhy;
    bool mayGoOnUnchecked = false;
    size_t translations = 0; // of the old catalog: fuzzy and obsolete ones too
    size_t firm = 0;         // its translated messages: not fuzzy, not obsolete
    List lists[Groups];

    // The lines under the totals: what changed, and that no translation was
    // lost; or why the changes could not be listed.
    wxString Lines() const;
    // What changed, as in "12 new messages, 3 messages gone"; empty: nothing.
    wxString Changes() const;
    // That every translation of the old catalog is in the output; empty where
    // that was not checked or is not so.
    wxString Proof() const;
    // The lists by original text, for the details; only the lost
    // translations where there are any.
    wxString Details() const;
    // Why the output was not replaced: how many translations would be lost,
    // and the first of them.
    wxString LostReason() const;
    // Whether most translated messages would become obsolete entries, as
    // when the new catalog is another product's template: worth asking.
    bool ObsoletesMost() const;
    wxString ObsoletesMostQuestion() const;
};

// Hashes of a message (its context and original text), of its first
// translation and of all of them.
struct EntryHashes
{
    uint64_t key, first, all;
};

// The old catalog, as the report needs it: keys and hashes, not texts. They
// are taken of its texts as they are, to compare with an output in the same
// charset, and, where it has another than UTF-8, of them converted into
// UTF-8, to compare with one in another.
class OldCatalog
{
public:
    // Read only when 'path' is a regular file: reading anything else would
    // take its text away from msgmerge. Safe on a thread of its own.
    explicit OldCatalog(const std::wstring& path);

private:
    friend class MergeCheck;
    struct Item
    {
        EntryHashes hashes; // of the texts as they are, until MergeCheck decides
        uint32_t text;      // in m_texts
        bool plural, fuzzy, obsolete, translated;
        bool operator<(const Item& other) const { return hashes.key < other.hashes.key; }
    };
    std::wstring m_path;
    CatalogFile m_file;
    std::deque<Item> m_items;        // not one block, which growing would copy
    std::deque<EntryHashes> m_texts; // converted into UTF-8, for a catalog in another charset
    bool m_converts = true;          // every text converted into UTF-8
};

// Checks the output's entries, as they stream past, against the old catalog.
class MergeCheck
{
public:
    // Sorts the old catalog's items by the key it compares with.
    explicit MergeCheck(OldCatalog& old);
    ~MergeCheck();
    void Add(const CatalogEntry& entry);
    // After the last entry. Names the lost translations from the old catalog.
    MergeReport Finish();

private:
    void Compare(const std::string& charset);
    void Unchecked(const wxString& why);
    void Check(const CatalogEntry& entry, const EntryHashes& probe);
    void Note(MergeReport::Group group, const CatalogEntry& entry);

    OldCatalog& m_old;
    bool m_started = false;
    bool m_asText = false; // the two catalogs' charsets differ: compared in UTF-8
    bool m_folded = false; // and the old catalog's was converted (see HashesOf)
    std::string m_outCharset;
    std::unique_ptr<CharsetConverter> m_outText; // the output's charset into UTF-8
    std::unique_ptr<CharsetConverter> m_shown;   // names in the old catalog's charset
    std::vector<bool> m_found; // each of the old catalog's items, once the output has it
    MergeReport m_report;
};

#endif
