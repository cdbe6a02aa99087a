// Counting a catalog's messages from msgmerge's output as it streams past.
// Only what decides the counts is followed: which entry a line belongs to,
// whether a msgid or the first msgstr is empty, the fuzzy flag, "#~".

#include "CatalogCounter.h"

#include <wx/intl.h>
#include <wx/numformatter.h>

#include <cstring>

namespace
{
// The range has no terminating null, so its length is checked before the bytes are compared.
bool StartsWith(const char* begin, const char* end, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return size_t(end - begin) >= n && std::memcmp(begin, prefix, n) == 0;
}

const char* SkipBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

// A string literal is empty when it is just "".
bool EmptyLiteral(const char* p, const char* end)
{
    return end - p >= 2 && p[0] == '"' && p[1] == '"';
}

// "#, fuzzy, c-format": is "fuzzy" one of the flags?
bool HasFuzzyFlag(const char* p, const char* end)
{
    while (p < end)
    {
        while (p < end && (*p == ',' || *p == ' ' || *p == '\t'))
            ++p;
        const char* word = p;
        while (p < end && *p != ',' && *p != ' ' && *p != '\t')
            ++p;
        // Whole words only: "fuzzy" in "#, fuzzy, c-format" matches, a longer word that contains
        // it does not.
        if (p - word == 5 && std::memcmp(word, "fuzzy", 5) == 0)
            return true;
    }
    return false;
}

// Grouped as the user's locale does it, such as 2,247 for 2247.
wxString Number(size_t n)
{
    return wxNumberFormatter::ToString(static_cast<long>(n));
}
} // namespace

// Chunks may break anywhere, even inside a keyword. A tail without its newline waits in m_partial:
// "msgi" followed by "d \"a\"\n" reaches Line() as one line.
void CatalogCounter::Feed(const char* data, size_t size)
{
    const char* end = data + size;
    while (data < end)
    {
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', end - data));
        if (!newline)
        {
            m_partial.append(data, end);
            return;
        }
        // With nothing held over, the line is read straight from the caller's buffer, without a
        // copy.
        if (m_partial.empty())
            Line(data, newline);
        else
        {
            m_partial.append(data, newline);
            Line(m_partial.data(), m_partial.data() + m_partial.size());
            m_partial.clear();
        }
        data = newline + 1;
    }
}

CatalogCounts CatalogCounter::Finish()
{
    // Worked out first, since the calls below change the state it reads. Output that stops in the
    // middle of a line, or after a msgid with no msgstr yet, is not complete.
    m_counts.complete = m_partial.empty() && (!m_hasId || m_translationSeen);
    if (!m_partial.empty())
        Line(m_partial.data(), m_partial.data() + m_partial.size());
    m_partial.clear();
    EndEntry();
    return m_counts;
}

void CatalogCounter::Line(const char* begin, const char* end)
{
    // Otherwise a blank line ending in CR LF would not look blank.
    if (begin < end && end[-1] == '\r')
        --end;
    begin = SkipBlanks(begin, end);
    if (begin == end)
    {
        // A blank line before the msgstr does not end the entry, so a fuzzy flag already read is
        // kept.
        if (m_translationSeen)
            EndEntry();
        return;
    }
    if (begin[0] == '#')
    {
        // "#~ msgid ..." is an obsolete entry's line; "#~| msgid" is a
        // comment, the msgid it had before, as "#| msgid" is.
        if (StartsWith(begin, end, "#~") && !StartsWith(begin, end, "#~|"))
        {
            const char* rest = SkipBlanks(begin + 2, end);
            // A continuation of an obsolete field is handled like any other; the text now starts
            // with a quote, so this goes only one level deep.
            if (rest < end && rest[0] == '"')
                Line(rest, end);
            else if (rest < end)
            {
                // Keyword() comes first because it may end the previous entry, which clears
                // m_obsolete. Set earlier, the flag would count against that entry and be lost to
                // this one.
                Keyword(rest, end);
                m_obsolete = true;
            }
            return;
        }
        // A comment after a msgstr belongs to the next entry. The previous one is counted before
        // the flag is read, or it would be taken as fuzzy.
        if (m_translationSeen)
            EndEntry();
        if (StartsWith(begin, end, "#,") && HasFuzzyFlag(begin + 2, end))
            m_fuzzy = true;
        return;
    }
    if (begin[0] == '"')
    {
        // A continuation of the field above.
        if (!EmptyLiteral(begin, end))
        {
            // Long texts start with an empty literal, as in msgid "" with the text on the lines
            // below, so any non-empty continuation makes the field non-empty. Other fields do not
            // affect the counts.
            if (m_field == Id)
                m_idEmpty = false;
            else if (m_field == FirstTranslation)
                m_translationEmpty = false;
        }
        return;
    }
    Keyword(begin, end);
}

void CatalogCounter::Keyword(const char* begin, const char* end)
{
    const char* word = begin;
    while (begin < end && *begin != ' ' && *begin != '\t' && *begin != '"')
        ++begin;
    auto is = [word, begin](const char* keyword)
    {
        const size_t n = std::strlen(keyword);
        return size_t(begin - word) == n && std::memcmp(word, keyword, n) == 0;
    };
    const bool empty = EmptyLiteral(SkipBlanks(begin, end), end);

    // A new entry may follow without a blank line. A msgid after its own msgctxt has no msgstr
    // before it yet and stays in the same entry.
    if ((is("msgctxt") || is("msgid")) && m_translationSeen)
        EndEntry();
    if (is("msgctxt"))
    {
        m_field = Context;
        m_hasContext = true;
    }
    else if (is("msgid"))
    {
        m_field = Id;
        m_hasId = true;
        m_idEmpty = empty;
    }
    else if (is("msgid_plural"))
        m_field = IdPlural;
    else if (is("msgstr") || is("msgstr[0]"))
    {
        // A plural message is judged by its first form alone; msgstr[1] and later only mark that a
        // translation was seen.
        m_field = FirstTranslation;
        m_translationSeen = true;
        m_translationEmpty = empty;
    }
    else if (StartsWith(word, begin, "msgstr["))
    {
        m_field = OtherTranslation;
        m_translationSeen = true;
    }
    else
        m_field = None;
}

// Puts the entry into the totals and resets the state for the next one. Without a msgid nothing is
// counted, so calling it again at once does no harm.
void CatalogCounter::EndEntry()
{
    if (m_hasId && m_obsolete)
    {
        // An obsolete entry with an empty translation is left out of all counts.
        if (!m_translationEmpty)
            ++m_counts.obsolete;
    }
    else if (m_hasId && !(m_idEmpty && !m_hasContext))
    {
        // The header, an empty msgid without a context, does not get here. Each message lands in
        // exactly one group, and an empty translation outweighs the flag: a fuzzy entry with
        // msgstr "" is untranslated.
        ++m_counts.messages;
        if (m_translationEmpty)
            ++m_counts.untranslated;
        else if (m_fuzzy)
            ++m_counts.fuzzy;
        else
            ++m_counts.translated;
    }
    m_field = None;
    m_hasId = m_hasContext = m_fuzzy = m_obsolete = m_translationSeen = false;
    m_idEmpty = m_translationEmpty = true;
}

// The plain count selects the plural form, while the text shows the grouped number.
wxString CatalogCounts::Summary() const
{
    // TRANSLATORS: the three parts of the line after "Finished", as in "2,247
    // messages: 1,412 translated, 835 untranslated, 0 fuzzy. 412 obsolete
    // entries kept."; each %s is a number.
    return wxString::Format(wxPLURAL("%s message:", "%s messages:", messages), Number(messages)) +
           " " +
           wxString::Format(_("%s translated, %s untranslated, %s fuzzy."), Number(translated),
                            Number(untranslated), Number(fuzzy)) +
           " " +
           wxString::Format(
               wxPLURAL("%s obsolete entry kept.", "%s obsolete entries kept.", obsolete),
               Number(obsolete));
}
