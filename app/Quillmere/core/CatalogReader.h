#ifndef CATALOG_READER_H
#define CATALOG_READER_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One entry of a gettext catalog, its strings joined and unescaped, in the
// catalog's own charset.
struct CatalogEntry
{
    std::string context, id;
    std::vector<std::string> forms; // msgstr, or msgstr[0], msgstr[1], ...
    bool hasContext = false, plural = false, fuzzy = false, obsolete = false;

    // The header ("msgid """ without a context) is not a message.
    bool IsHeader() const { return !hasContext && id.empty(); }
    // As gettext has it: a message whose (first) translation is not empty.
    bool HasTranslation() const { return !forms.empty() && !forms[0].empty(); }
};

// The charset a catalog's header names, in capitals; empty for UTF-8, ASCII
// and a template's placeholder, whose texts are taken as they are.
std::string CharsetOf(const CatalogEntry& header);

// Reads a catalog as it streams past, piece by piece, without keeping it:
// each whole entry goes to 'visit'.
class CatalogReader
{
public:
    using Visit = std::function<void(const CatalogEntry&)>;
    explicit CatalogReader(Visit visit);
    ~CatalogReader();

    void Feed(const char* data, size_t size);
    // After the last piece. False when the text does not end where a catalog
    // may end: after a whole line, with no entry left without its
    // translation, as a catalog cut short mid-entry does.
    bool Finish();
    // The charset of the texts, from the header (see CharsetOf).
    const std::string& Charset() const { return m_charset; }

private:
    void Line(const char* begin, const char* end);
    void Keyword(const char* begin, const char* end);
    void Append(const char* begin, const char* end);
    void EndEntry();
    Visit m_visit;
    std::string m_partial; // a line cut between two pieces
    std::string m_charset;
    // Where a character takes two bytes, the second may be a backslash
    // (Big5's 功 is A5 5C): which first bytes start such a pair.
    bool (*m_leadByte)(unsigned char) = nullptr;

    CatalogEntry m_entry; // the entry being read
    std::string* m_field = nullptr;
    size_t m_forms = 0;
    bool m_hasId = false, m_translationSeen = false;
};

// How reading a catalog file went.
struct CatalogFile
{
    enum Outcome
    {
        Read,
        NotPlain, // not a regular file: reading it would take its text away from msgmerge
        Failed    // 'error' says why (errno, or GetLastError() on Windows)
    } outcome = Failed;
    unsigned long error = 0;
    std::string charset; // as CatalogReader::Charset()
};

// Reads the catalog file at 'path' whole, each entry to 'visit'. Safe on a
// thread of its own.
CatalogFile ReadCatalogFile(const std::wstring& path, const CatalogReader::Visit& visit);

#endif
