#ifndef CATALOG_READER_H
#define CATALOG_READER_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One entry of a gettext catalog, its strings joined and unescaped. Where the
// catalog's charset is not UTF-8 they are converted to UTF-8, so that entries
// of two catalogs in different charsets compare as text.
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

// Reads a catalog as it streams past, piece by piece, without keeping it:
// each whole entry goes to 'visit'.
class wxCSConv;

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
    // False when the header names a charset this system cannot convert
    // (wxWidgets on Windows has no converter for GB18030), or a text did not
    // convert from it: the texts are then the catalog's bytes, not
    // comparable with another catalog's.
    bool Decodes() const { return m_decodes; }

private:
    void Line(const char* begin, const char* end);
    void Keyword(const char* begin, const char* end);
    void Append(const char* begin, const char* end);
    void EndEntry();
    void UseCharset(const std::string& charset);

    Visit m_visit;
    std::string m_partial;            // a line cut between two pieces
    std::unique_ptr<wxCSConv> m_conv; // from the header's charset; none: UTF-8, used as it is
    bool m_decodes = true;

    CatalogEntry m_entry; // the entry being read
    std::string* m_field = nullptr;
    size_t m_forms = 0;
    bool m_hasId = false, m_translationSeen = false;
};

// Reads the catalog file at 'path', each entry to 'visit'. False unless it
// is a regular file (reading anything else would take its text away from
// msgmerge) read whole; 'decodes' says whether its texts converted (see
// CatalogReader::Decodes). Safe on a thread of its own.
bool ReadCatalogFile(const std::wstring& path, const CatalogReader::Visit& visit, bool& decodes);

#endif
