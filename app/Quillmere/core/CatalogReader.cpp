// Reading a gettext catalog's entries as the catalog streams past. Only what
// the program looks at is followed: an entry's context, original text and
// translations, the fuzzy flag and "#~".

#include "CatalogReader.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cctype>
#include <cerrno>
#include <vector>
#include <cstring>

namespace
{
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
        if (p - word == 5 && std::memcmp(word, "fuzzy", 5) == 0)
            return true;
    }
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The next backslash that starts an escape: in a charset whose characters
// may end in the byte of a backslash, not the second byte of a character.
const char* NextEscape(const char* p, const char* end, bool (*leadByte)(unsigned char))
{
    if (!leadByte)
    {
        const void* found = std::memchr(p, '\\', end - p);
        return found ? static_cast<const char*>(found) : end;
    }
    while (p < end && *p != '\\')
        p += leadByte(static_cast<unsigned char>(*p)) && p + 1 < end ? 2 : 1;
    return p;
}

// The string literal's C escapes undone, as gettext undoes them: msgmerge
// may write a character that a catalog escaped as itself.
void Unescape(const char* p, const char* end, bool (*leadByte)(unsigned char), std::string& to)
{
    while (p < end)
    {
        const char* backslash = NextEscape(p, end, leadByte);
        to.append(p, backslash);
        p = backslash;
        if (p + 1 >= end)
            break;
        const char c = p[1];
        p += 2;
        switch (c)
        {
        case 'n':
            to += '\n';
            break;
        case 't':
            to += '\t';
            break;
        case 'r':
            to += '\r';
            break;
        case 'a':
            to += '\a';
            break;
        case 'b':
            to += '\b';
            break;
        case 'f':
            to += '\f';
            break;
        case 'v':
            to += '\v';
            break;
        case 'x':
        {
            int value = 0;
            for (int d; p < end && (d = HexDigit(*p)) >= 0; ++p)
                value = value * 16 + d;
            to += char(value);
            break;
        }
        default:
            if (c >= '0' && c <= '7')
            {
                int value = c - '0';
                for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i, ++p)
                    value = value * 8 + (*p - '0');
                to += char(value);
            }
            else
                to += c; // \" \\ \' \?
        }
    }
}

// The first bytes of a two-byte character in the charsets whose second byte
// may be a backslash, as gettext reads them (GB18030's four-byte characters
// are two such pairs).
bool ShiftJisLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool ChineseLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}
bool JohabLead(unsigned char c)
{
    return (c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xF9);
}

bool (*LeadBytesOf(const std::string& charset))(unsigned char)
{
    for (const char* name : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J"})
        if (charset == name)
            return ShiftJisLead;
    for (const char* name : {"BIG5", "BIG5-HKSCS", "BIG5HKSCS", "CP950", "GBK", "CP936", "GB18030"})
        if (charset == name)
            return ChineseLead;
    return charset == "JOHAB" || charset == "CP1361" ? JohabLead : nullptr;
}
} // namespace

void CatalogReader::Feed(const char* data, size_t size)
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

bool CatalogReader::Finish()
{
    // An entry begins with its context, where it has one.
    const bool begun = m_hasId || m_entry.hasContext;
    const bool complete = m_partial.empty() && (!begun || m_translationSeen);
    if (!m_partial.empty())
        Line(m_partial.data(), m_partial.data() + m_partial.size());
    m_partial.clear();
    EndEntry();
    return complete;
}

void CatalogReader::Line(const char* begin, const char* end)
{
    if (begin < end && end[-1] == '\r')
        --end;
    begin = SkipBlanks(begin, end);
    if (begin == end)
    {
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
            if (rest < end && rest[0] == '"')
                Append(rest, end);
            else if (rest < end)
            {
                Keyword(rest, end);
                m_entry.obsolete = true;
            }
            return;
        }
        if (m_translationSeen)
            EndEntry();
        if (StartsWith(begin, end, "#,") && HasFuzzyFlag(begin + 2, end))
            m_entry.fuzzy = true;
        return;
    }
    if (begin[0] == '"')
        Append(begin, end); // a continuation of the field above
    else
        Keyword(begin, end);
}

void CatalogReader::Keyword(const char* begin, const char* end)
{
    const char* word = begin;
    while (begin < end && *begin != ' ' && *begin != '\t' && *begin != '"')
        ++begin;
    auto is = [word, begin](const char* keyword)
    {
        const size_t n = std::strlen(keyword);
        return size_t(begin - word) == n && std::memcmp(word, keyword, n) == 0;
    };
    if ((is("msgctxt") || is("msgid")) && m_translationSeen)
        EndEntry();
    m_field = nullptr;
    if (is("msgctxt"))
    {
        m_entry.hasContext = true;
        m_field = &m_entry.context;
    }
    else if (is("msgid"))
    {
        m_hasId = true;
        m_field = &m_entry.id;
    }
    else if (is("msgid_plural"))
        m_entry.plural = true; // its text is the new catalog's business
    else if (is("msgstr") || StartsWith(word, begin, "msgstr["))
    {
        m_translationSeen = true;
        if (m_entry.forms.size() <= m_forms)
            m_entry.forms.emplace_back();
        m_field = &m_entry.forms[m_forms++];
    }
    Append(begin, end);
}

// The string literal on this line, if any, onto the field it continues.
void CatalogReader::Append(const char* begin, const char* end)
{
    if (!m_field)
        return;
    const char* open = static_cast<const char*>(std::memchr(begin, '"', end - begin));
    if (!open)
        return;
    while (end > open && end[-1] != '"')
        --end;
    if (end - open >= 2)
        Unescape(open + 1, end - 1, m_leadByte, *m_field);
}

CatalogReader::CatalogReader(Visit visit) : m_visit(std::move(visit)) {}

CatalogReader::~CatalogReader() = default;

void CatalogReader::EndEntry()
{
    if (m_hasId)
    {
        m_entry.forms.resize(m_forms);
        // The entries after the header are in the charset it names.
        if (m_entry.IsHeader() && !m_entry.obsolete)
        {
            m_charset = CharsetOf(m_entry);
            m_leadByte = LeadBytesOf(m_charset);
        }
        m_visit(m_entry);
    }
    m_entry.context.clear();
    m_entry.id.clear();
    for (std::string& form : m_entry.forms)
        form.clear();
    m_forms = 0;
    m_field = nullptr;
    m_entry.hasContext = m_entry.plural = m_entry.fuzzy = m_entry.obsolete = false;
    m_hasId = m_translationSeen = false;
}

std::string CharsetOf(const CatalogEntry& header)
{
    const std::string text = header.forms.empty() ? std::string() : header.forms[0];
    const size_t at = text.find("charset=");
    if (at == std::string::npos)
        return std::string();
    std::string name;
    for (size_t i = at + 8; i < text.size() && !std::strchr(" \t\n;", text[i]); ++i)
        name += char(std::toupper(static_cast<unsigned char>(text[i])));
    for (const char* plain : {"UTF-8", "UTF8", "CHARSET", "ASCII", "US-ASCII"})
        if (name == plain)
            return std::string();
    return name;
}

CatalogFile ReadCatalogFile(const std::wstring& path, const CatalogReader::Visit& visit)
{
    wxLogNull quiet; // on this thread only
    CatalogFile result;
    const wxString name(path);
    if (!wxFileName::FileExists(name))
    {
        if (wxFileName::Exists(name, wxFILE_EXISTS_ANY))
            result.outcome = CatalogFile::NotPlain;
        else
            result.error = ENOENT;
        return result;
    }
    wxFile file;
    if (!file.Open(name))
    {
        result.error = wxSysErrorCode();
        return result;
    }
    CatalogReader reader(visit);
    std::vector<char> buffer(64 * 1024);
    ssize_t got;
    while ((got = file.Read(buffer.data(), buffer.size())) > 0)
        reader.Feed(buffer.data(), size_t(got));
    if (got == wxInvalidOffset)
    {
        result.error = wxSysErrorCode();
        return result;
    }
    reader.Finish();
    result.outcome = CatalogFile::Read;
    result.charset = reader.Charset();
    return result;
}
