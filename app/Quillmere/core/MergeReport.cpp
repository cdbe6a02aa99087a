// What a merge changed, and the proof that no translation was lost: the old
// catalog is read into hashes while msgmerge runs, and the output is checked
// against them as it streams past.

#include "MergeReport.h"

#include <wx/intl.h>
#include <wx/numformatter.h>

#include <algorithm>

namespace
{
const size_t kListed = 100;  // of each group, in the details
const size_t kNamed = 5;     // of the lost translations, in the box itself
const size_t kLongest = 120; // characters of an original text shown

// FNV-1a, 64 bits: the same on every platform, and enough to tell 100,000s of
// texts apart.
class Hash
{
public:
    Hash& Add(const std::string& text)
    {
        for (char c : text)
            Add(c);
        return *this;
    }
    Hash& Add(char c)
    {
        m_value = (m_value ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        return *this;
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0xcbf29ce484222325ULL;
};

uint64_t KeyOf(const CatalogEntry& entry)
{
    Hash hash;
    if (entry.hasContext)
        hash.Add(entry.context).Add('\4');
    else
        hash.Add('\5');
    return hash.Add(entry.id).Value();
}

uint64_t AllForms(const CatalogEntry& entry)
{
    Hash hash;
    for (const std::string& form : entry.forms)
        hash.Add(form).Add('\0');
    return hash.Value();
}

uint64_t FirstForm(const CatalogEntry& entry)
{
    return entry.forms.empty() ? Hash().Value() : Hash().Add(entry.forms[0]).Value();
}

wxString Number(size_t n)
{
    return wxNumberFormatter::ToString(static_cast<long>(n));
}

// A message as the user knows it: its original text on one line, and its
// context.
wxString Name(const CatalogEntry& entry)
{
    auto text = [](const std::string& bytes)
    {
        wxString s = wxString::FromUTF8(bytes);
        if (s.empty() && !bytes.empty())
            s = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
        s.Replace("\n", " ");
        if (s.length() > kLongest)
            s = s.Left(kLongest) + wxString::FromUTF8("\xE2\x80\xA6");
        return s;
    };
    if (!entry.hasContext)
        return text(entry.id);
    // TRANSLATORS: a message's original text, then its context.
    return wxString::Format(_("%s (context: %s)"), text(entry.id), text(entry.context));
}

// Reads the catalog at 'path', each entry to 'visit'. False also when its
// charset is one this system cannot convert: its texts could not be
// compared with the output's.
bool ReadCatalog(const std::wstring& path, const CatalogReader::Visit& visit)
{
    bool decodes = false;
    return ReadCatalogFile(path, visit, decodes) && decodes;
}
} // namespace

OldCatalog::OldCatalog(const std::wstring& path) : m_path(path)
{
    m_read = ReadCatalog(path,
                         [this](const CatalogEntry& entry)
                         {
                             if (entry.IsHeader())
                                 return;
                             m_items.push_back({KeyOf(entry), FirstForm(entry), AllForms(entry),
                                                entry.plural, entry.fuzzy, entry.obsolete,
                                                entry.HasTranslation()});
                         });
    std::sort(m_items.begin(), m_items.end());
}

MergeCheck::MergeCheck(const OldCatalog& old) : m_old(old), m_found(old.m_items.size())
{
    m_report.checked = old.m_read;
    for (const OldCatalog::Item& item : old.m_items)
        m_report.translations += item.translated;
}

void MergeCheck::Add(const CatalogEntry& entry)
{
    if (entry.IsHeader() || !m_report.checked)
        return;
    const OldCatalog::Item probe{KeyOf(entry),          FirstForm(entry), AllForms(entry),
                                 entry.plural,          entry.fuzzy,      entry.obsolete,
                                 entry.HasTranslation()};
    const auto [begin, end] = std::equal_range(m_old.m_items.begin(), m_old.m_items.end(), probe);
    // msgmerge keeps a translation as it was, except where the message's
    // plural changed: a plural becomes its first form, a singular goes into
    // every form.
    bool sameForms = true;
    for (const std::string& form : entry.forms)
        sameForms = sameForms && form == entry.forms[0];
    bool active = false, firm = false, obsolete = false;
    for (auto item = begin; item != end; ++item)
    {
        active |= !item->obsolete;
        firm |= !item->obsolete && item->translated && !item->fuzzy;
        obsolete |= item->obsolete && item->translated;
        const bool kept = item->plural == entry.plural ? probe.all == item->all
                          : item->plural               ? probe.first == item->first
                                                       : sameForms && probe.first == item->first;
        if (item->translated && kept)
            m_found[item - m_old.m_items.begin()] = true;
    }
    if (entry.obsolete)
    {
        if (firm)
            Note(MergeReport::Gone, entry);
    }
    else if (!active)
        Note(obsolete ? MergeReport::Back : MergeReport::New, entry);
    else if (firm && entry.fuzzy)
        Note(MergeReport::ToReview, entry);
}

void MergeCheck::Note(MergeReport::Group group, const CatalogEntry& entry)
{
    MergeReport::List& list = m_report.lists[group];
    if (list.count++ < kListed)
        list.first.push_back(Name(entry));
}

MergeReport MergeCheck::Finish()
{
    if (!m_report.checked)
        return m_report;
    std::vector<uint64_t> lost;
    for (size_t i = 0; i < m_found.size(); ++i)
        if (m_old.m_items[i].translated && !m_found[i])
            lost.push_back(m_old.m_items[i].key);
    if (!lost.empty())
        // Rare, and worth a second reading: the old catalog has their texts.
        ReadCatalog(m_old.m_path,
                    [&](const CatalogEntry& entry)
                    {
                        if (entry.HasTranslation() && !entry.IsHeader() &&
                            std::binary_search(lost.begin(), lost.end(), KeyOf(entry)))
                            Note(MergeReport::Lost, entry);
                    });
    // Counted from the hashes: a catalog changed since may name fewer.
    m_report.lists[MergeReport::Lost].count = lost.size();
    return m_report;
}

wxString MergeReport::Lines() const
{
    if (!checked)
        return wxString();
    const wxString parts[] = {
        // TRANSLATORS: the parts of the line "Since the old catalog: 12 new
        // messages, 3 messages gone, 1 message back, 2 messages to review."
        wxPLURAL("%s new message", "%s new messages", lists[New].count),
        wxPLURAL("%s message gone", "%s messages gone", lists[Gone].count),
        wxPLURAL("%s message back", "%s messages back", lists[Back].count),
        wxPLURAL("%s message to review", "%s messages to review", lists[ToReview].count)};
    // TRANSLATORS: between those parts, as in "12 new messages, 3 messages
    // gone"; a language's own comma.
    const wxString comma = _(", ");
    wxString changed;
    for (int group = New; group <= ToReview; ++group)
        if (lists[group].count)
            changed << (changed.empty() ? "" : comma)
                    << wxString::Format(parts[group], Number(lists[group].count));
    wxString lines = changed.empty() ? _("The old catalog has the same messages.")
                                     // TRANSLATORS: %s lists what changed, as in "12 new
                                     // messages, 3 messages gone".
                                     : wxString::Format(_("Since the old catalog: %s."), changed);
    if (translations && !lists[Lost].count)
        lines << "\n"
              << wxString::Format(wxPLURAL("%s translation of the old catalog is in the output.",
                                           "All %s translations of the old catalog are in the "
                                           "output.",
                                           translations),
                                  Number(translations));
    return lines;
}

wxString MergeReport::Details() const
{
    const wxString headings[] = {
        // TRANSLATORS: the headings of the lists in the details; %s is how
        // many.
        _("New messages, to translate (%s):"),
        _("Messages gone, kept as obsolete entries (%s):"),
        _("Obsolete entries used again (%s):"),
        _("Messages to review, marked fuzzy (%s):"),
        _("Translations the output would lack (%s):"),
    };
    // A merge that would lose translations has only those to show.
    const bool losing = lists[Lost].count != 0;
    wxString details;
    for (int group = New; group < Groups; ++group)
    {
        const List& list = lists[group];
        if (!list.count || losing != (group == Lost))
            continue;
        details << (details.empty() ? "" : "\n")
                << wxString::Format(headings[group], Number(list.count)) << "\n";
        for (const wxString& name : list.first)
            details << "    " << name << "\n";
        if (list.count > list.first.size())
            details << "    "
                    << wxString::Format(
                           // TRANSLATORS: after the first hundred of a list.
                           wxPLURAL("and %s more", "and %s more", list.count - list.first.size()),
                           Number(list.count - list.first.size()))
                    << "\n";
    }
    return details;
}

wxString MergeReport::LostReason() const
{
    const List& lost = lists[Lost];
    wxString reason = wxString::Format(
        wxPLURAL("msgmerge left out %s translation of the old catalog. The output file was "
                 "left as it was, so that no translation is lost:",
                 "msgmerge left out %s translations of the old catalog. The output file was "
                 "left as it was, so that no translation is lost:",
                 lost.count),
        Number(lost.count));
    for (size_t i = 0; i < lost.first.size() && i < kNamed; ++i)
        reason << "\n    " << lost.first[i];
    if (lost.count > kNamed)
        reason << "\n    "
               << wxString::Format(wxPLURAL("and %s more (see the details)",
                                            "and %s more (see the details)", lost.count - kNamed),
                                   Number(lost.count - kNamed));
    return reason;
}
