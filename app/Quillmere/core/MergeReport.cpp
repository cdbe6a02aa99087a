// What a merge changed, and the proof that no translation was lost: the old
// catalog is read into hashes while msgmerge runs, and the output is checked
// against them as it streams past.

#include "MergeReport.h"
#include "CatalogCounter.h"
#include "ErrorText.h"

#include <wx/intl.h>

#include <algorithm>

namespace
{
const size_t kListed = 100;  // of each group, in the details
const size_t kNamed = 5;     // of the lost translations, in the box itself
const size_t kLongest = 120; // characters of an original text shown

// FNV-1a, 64 bits: the same on every platform, and enough to tell 100,000s of
// texts apart. Text compared across charsets is folded: Shift_JIS's bytes
// 0x5C and 0x7E are a yen sign and an overline to glibc's iconv (JOHAB's 0x5C
// a won sign) but a backslash and a tilde to others, and msgmerge converts a
// translation but matches an original text that is ASCII as it is, so either
// may stand for the other.
class Hash
{
public:
    explicit Hash(bool folded = false) : m_folded(folded) {}

    Hash& Add(const std::string& text)
    {
        for (size_t i = 0; i < text.size(); ++i)
        {
            const unsigned char c = text[i];
            if (m_folded && c == 0xC2 && text.compare(i, 2, "\xC2\xA5") == 0)
                Add('\\'), ++i;
            else if (m_folded && c == 0xE2 && text.compare(i, 3, "\xE2\x82\xA9") == 0)
                Add('\\'), i += 2;
            else if (m_folded && c == 0xE2 && text.compare(i, 3, "\xE2\x80\xBE") == 0)
                Add('~'), i += 2;
            else
                Add(text[i]);
        }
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
    bool m_folded;
};

uint64_t KeyOf(const CatalogEntry& entry, bool folded)
{
    Hash hash(folded);
    if (entry.hasContext)
        hash.Add(entry.context).Add('\4');
    else
        hash.Add('\5');
    return hash.Add(entry.id).Value();
}

uint64_t AllForms(const CatalogEntry& entry, bool folded)
{
    Hash hash(folded);
    for (const std::string& form : entry.forms)
        hash.Add(form).Add('\0');
    return hash.Value();
}

uint64_t FirstForm(const CatalogEntry& entry, bool folded)
{
    Hash hash(folded);
    return entry.forms.empty() ? hash.Value() : hash.Add(entry.forms[0]).Value();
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

// 'folded': compared across charsets, in UTF-8.
EntryHashes HashesOf(const CatalogEntry& entry, bool folded = false)
{
    return {KeyOf(entry, folded), FirstForm(entry, folded), AllForms(entry, folded)};
}

// The entry's texts converted into UTF-8; false where one does not convert.
bool Converted(CatalogEntry& entry, CharsetConverter& toText)
{
    bool converted = toText.ToUtf8(entry.context) && toText.ToUtf8(entry.id);
    for (std::string& form : entry.forms)
        converted = toText.ToUtf8(form) && converted;
    return converted;
}

wxString UnconvertedOutput(const std::string& charset)
{
    // TRANSLATORS: follows a colon; %s is a charset's name, such as Big5.
    return wxString::Format(_("the texts of the merged catalog do not convert from its charset "
                              "\"%s\" into Unicode, as they must to be compared with the old "
                              "catalog's"),
                            charset);
}

// A converter from the charset the header names; none for UTF-8.
std::unique_ptr<CharsetConverter> ConverterFor(const CatalogEntry& header)
{
    const std::string charset = CharsetOf(header);
    return charset.empty() ? nullptr : std::make_unique<CharsetConverter>(charset);
}
} // namespace

OldCatalog::OldCatalog(const std::wstring& path) : m_path(path)
{
    std::unique_ptr<CharsetConverter> toText;
    m_file = ReadCatalogFile(path,
                             [&](const CatalogEntry& entry)
                             {
                                 if (entry.IsHeader())
                                 {
                                     if (!entry.obsolete)
                                         toText = ConverterFor(entry);
                                     return;
                                 }
                                 Item item{HashesOf(entry), 0,
                                           entry.plural,    entry.fuzzy,
                                           entry.obsolete,  entry.HasTranslation()};
                                 if (toText)
                                 {
                                     CatalogEntry text = entry;
                                     m_converts = Converted(text, *toText) && m_converts;
                                     item.text = uint32_t(m_texts.size());
                                     m_texts.push_back(HashesOf(text, true));
                                 }
                                 m_items.push_back(item);
                             });
}

MergeCheck::MergeCheck(OldCatalog& old) : m_old(old)
{
    for (const OldCatalog::Item& item : old.m_items)
    {
        m_report.translations += item.translated;
        m_report.firm += item.translated && !item.fuzzy && !item.obsolete;
    }
}

MergeCheck::~MergeCheck() = default;

void MergeCheck::Unchecked(const wxString& why)
{
    MergeReport unchecked;
    unchecked.uncheckedWhy = why;
    unchecked.mayGoOnUnchecked = m_old.m_file.outcome == CatalogFile::NotPlain;
    m_report = unchecked;
}

// How the texts compare, from the output's charset: as they are where the two
// catalogs share it, else both in UTF-8.
void MergeCheck::Compare(const std::string& charset)
{
    m_started = true;
    m_outCharset = charset;
    const CatalogFile& file = m_old.m_file;
    if (file.outcome == CatalogFile::NotPlain)
        Unchecked(_("the old catalog is not a plain file but a named pipe or the like, which "
                    "only msgmerge could read, once"));
    else if (file.outcome == CatalogFile::Failed)
        // TRANSLATORS: follows a colon; %s is the system's reason.
        Unchecked(wxString::Format(_("the old catalog could not be read again: %s"),
                                   SystemErrorText(file.error)));
    if (file.outcome != CatalogFile::Read)
        return;
    m_asText = charset != file.charset;
    if (!charset.empty() && m_asText)
        m_outText = std::make_unique<CharsetConverter>(charset);
    if (m_asText && !m_old.m_converts)
        // TRANSLATORS: follows a colon; %s is a charset's name, such as Big5.
        Unchecked(wxString::Format(_("the texts of the old catalog do not convert from its "
                                     "charset \"%s\" into Unicode, as they must to be "
                                     "compared with the merged catalog's"),
                                   file.charset));
    else if (m_outText && !m_outText->IsOk())
        Unchecked(UnconvertedOutput(charset));
    else
    {
        // An old catalog in UTF-8 has no converted texts: as they are, they
        // are its texts in UTF-8.
        m_folded = m_asText && !m_old.m_texts.empty();
        if (m_folded)
            for (OldCatalog::Item& item : m_old.m_items)
                item.hashes = m_old.m_texts[item.text];
        std::sort(m_old.m_items.begin(), m_old.m_items.end());
        m_found.assign(m_old.m_items.size(), false);
        m_report.checked = true;
    }
}

void MergeCheck::Add(const CatalogEntry& entry)
{
    if (!m_started)
        Compare(entry.IsHeader() && !entry.obsolete ? CharsetOf(entry) : std::string());
    if (entry.IsHeader() || !m_report.checked)
        return;
    if (!m_outText)
        return Check(entry, HashesOf(entry, m_folded));
    CatalogEntry text = entry;
    if (!Converted(text, *m_outText))
        Unchecked(UnconvertedOutput(m_outCharset));
    else
        Check(text, HashesOf(text, m_folded));
}

// 'entry' is in UTF-8 where the catalogs are compared so.
void MergeCheck::Check(const CatalogEntry& entry, const EntryHashes& probe)
{
    const OldCatalog::Item key{probe, 0, false, false, false, false};
    const auto [begin, end] = std::equal_range(m_old.m_items.begin(), m_old.m_items.end(), key);
    // msgmerge keeps a translation as it was, except where the message's
    // plural changed: a plural becomes its first form, a singular goes into
    // every form.
    bool sameForms = true;
    for (const std::string& form : entry.forms)
        sameForms = sameForms && form == entry.forms[0];
    bool active = false, firm = false, obsolete = false;
    for (auto at = begin; at != end; ++at)
    {
        active |= !at->obsolete;
        firm |= !at->obsolete && at->translated && !at->fuzzy;
        obsolete |= at->obsolete && at->translated;
        const bool kept = at->plural == entry.plural ? probe.all == at->hashes.all
                          : at->plural               ? probe.first == at->hashes.first
                                                     : sameForms && probe.first == at->hashes.first;
        if (at->translated && kept)
            m_found[at - m_old.m_items.begin()] = true;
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
    if (list.count++ >= kListed)
        return;
    // Named in UTF-8, also where the output is in the old catalog's charset.
    if (m_asText || m_old.m_file.charset.empty())
        return list.first.push_back(Name(entry));
    if (!m_shown)
        m_shown = std::make_unique<CharsetConverter>(m_old.m_file.charset);
    CatalogEntry text = entry;
    Converted(text, *m_shown);
    list.first.push_back(Name(text));
}

MergeReport MergeCheck::Finish()
{
    if (!m_started)
        Compare(std::string());
    if (!m_report.checked)
        return m_report;
    std::vector<uint64_t> lost;
    for (size_t i = 0; i < m_found.size(); ++i)
        if (m_old.m_items[i].translated && !m_found[i])
            lost.push_back(m_old.m_items[i].hashes.key);
    std::sort(lost.begin(), lost.end());
    if (!lost.empty())
    {
        // Rare, and worth a second reading: the old catalog has their texts.
        std::unique_ptr<CharsetConverter> toText;
        ReadCatalogFile(m_old.m_path,
                        [&](const CatalogEntry& entry)
                        {
                            if (entry.IsHeader() && !entry.obsolete)
                                toText = m_asText ? ConverterFor(entry) : nullptr;
                            if (entry.IsHeader() || !entry.HasTranslation())
                                return;
                            CatalogEntry text = entry;
                            if (toText)
                                Converted(text, *toText);
                            if (std::binary_search(lost.begin(), lost.end(), KeyOf(text, m_folded)))
                                Note(MergeReport::Lost, text);
                        });
    }
    // Counted from the hashes: a catalog changed since may name fewer.
    m_report.lists[MergeReport::Lost].count = lost.size();
    return m_report;
}

wxString MergeReport::Changes() const
{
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
    return changed;
}

wxString MergeReport::Proof() const
{
    if (!checked || !translations || lists[Lost].count)
        return wxString();
    return wxString::Format(wxPLURAL("%s translation of the old catalog is in the output.",
                                     "All %s translations of the old catalog are in the "
                                     "output.",
                                     translations),
                            Number(translations));
}

wxString MergeReport::Lines() const
{
    if (!checked)
        return uncheckedWhy.empty()
                   ? wxString()
                   // TRANSLATORS: %s says why, as in "the old catalog is not a plain file".
                   : wxString::Format(_("The changes could not be listed: %s."), uncheckedWhy);
    const wxString changed = Changes();
    wxString lines = changed.empty() ? _("The old catalog has the same messages.")
                                     // TRANSLATORS: %s lists what changed, as in "12 new
                                     // messages, 3 messages gone".
                                     : wxString::Format(_("Since the old catalog: %s."), changed);
    const wxString proof = Proof();
    if (!proof.empty())
        lines << "\n" << proof;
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

bool MergeReport::ObsoletesMost() const
{
    const size_t gone = lists[Gone].count;
    return checked && gone >= 10 && gone * 2 > firm;
}

wxString MergeReport::ObsoletesMostQuestion() const
{
    const size_t gone = lists[Gone].count;
    return wxString::Format(
        // TRANSLATORS: asked before a merge that would make most translations
        // obsolete; the numbers: those kept, all translated ones, those that
        // would become obsolete.
        wxPLURAL("Only %s of the %s translated message of the old catalog is in the new catalog; "
                 "%s would become obsolete entries. Is the new catalog the right file?",
                 "Only %s of the %s translated messages of the old catalog are in the new "
                 "catalog; %s would become obsolete entries. Is the new catalog the right file?",
                 firm),
        Number(firm > gone ? firm - gone : 0), Number(firm), Number(gone));
}
