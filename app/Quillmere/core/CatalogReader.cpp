// Reading a gettext catalog's entries as the catalog streams past. Only what
// the program looks at is followed: an entry's context, original text and
// translations, the fuzzy flag and "#~".

#include "CatalogReader.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/string.h>

#include <cctype>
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

// The string literal's C escapes undone, as gettext undoes them: msgmerge
// may write a character that a catalog escaped as itself.
void Unescape(const char* p, const char* end, std::string& to)
{
    while (p < end)
    {
        const char* backslash = static_cast<const char*>(std::memchr(p, '\\', end - p));
        if (!backslash)
            backslash = end;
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

// The charset a header names, lower case; empty for UTF-8, ASCII and
// the template's placeholder, whose text is used as it is.
std::string CharsetOf(const std::string& header)
{
    const size_t at = header.find("charset=");
    if (at == std::string::npos)
        return std::string();
    std::string name;
    for (size_t i = at + 8; i < header.size() && !std::strchr(" \t\n;", header[i]); ++i)
        name += char(std::tolower(static_cast<unsigned char>(header[i])));
    for (const char* plain : {"utf-8", "utf8", "charset", "ascii", "us-ascii"})
        if (name == plain)
            return std::string();
    return name;
}

// 'text' from the catalog's charset into UTF-8; false, and left as it is,
// where it does not convert.
bool ToUtf8(std::string& text, const wxCSConv& conv)
{
    if (text.empty())
        return true;
    const wxString decoded(text.data(), conv, text.size());
    if (decoded.empty())
        return false;
    text = decoded.utf8_string();
    return true;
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
    const bool complete = m_partial.empty() && (!m_hasId || m_translationSeen);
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
        Unescape(open + 1, end - 1, *m_field);
}

CatalogReader::CatalogReader(Visit visit) : m_visit(std::move(visit)) {}

CatalogReader::~CatalogReader() = default;

// The entries after the header are converted from its charset, where it is
// one the system knows.
void CatalogReader::UseCharset(const std::string& charset)
{
    m_conv.reset();
    m_decodes = true;
    if (charset.empty())
        return;
    auto conv = std::make_unique<wxCSConv>(charset);
    m_decodes = conv->IsOk();
    if (m_decodes)
        m_conv = std::move(conv);
}

void CatalogReader::EndEntry()
{
    if (m_hasId)
    {
        m_entry.forms.resize(m_forms);
        if (m_conv)
        {
            m_decodes = ToUtf8(m_entry.context, *m_conv) && m_decodes;
            m_decodes = ToUtf8(m_entry.id, *m_conv) && m_decodes;
            for (std::string& form : m_entry.forms)
                m_decodes = ToUtf8(form, *m_conv) && m_decodes;
        }
        if (m_entry.IsHeader() && !m_entry.obsolete && !m_entry.forms.empty())
            UseCharset(CharsetOf(m_entry.forms[0]));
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

bool ReadCatalogFile(const std::wstring& path, const CatalogReader::Visit& visit, bool& decodes)
{
    wxLogNull quiet; // on this thread only
    const wxString name(path);
    if (!wxFileName::FileExists(name))
        return false;
    wxFFile file(name, "rb");
    if (!file.IsOpened())
        return false;
    CatalogReader reader(visit);
    std::vector<char> buffer(64 * 1024);
    size_t got;
    while ((got = file.Read(buffer.data(), buffer.size())) > 0)
        reader.Feed(buffer.data(), got);
    reader.Finish();
    decodes = reader.Decodes();
    return !file.Error();
}
