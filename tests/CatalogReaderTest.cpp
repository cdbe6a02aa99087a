// The catalog reader alone, in memory: the entries it gives for each kind of
// text gettext writes, however the text is cut into pieces, and what it says
// of a text that does not end where a catalog may.

#include "CatalogReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An entry on one line, all that the reader gives of it.
std::string Describe(const CatalogEntry& entry)
{
    std::string text = std::string(entry.obsolete ? "obsolete " : "") +
                       (entry.fuzzy ? "fuzzy " : "") + (entry.plural ? "plural " : "");
    if (entry.hasContext)
        text += "[" + entry.context + "] ";
    text += "<" + entry.id + "> ->";
    for (const std::string& form : entry.forms)
        text += " <" + form + ">";
    return text;
}

struct Reading
{
    std::vector<std::string> entries; // described
    bool complete = false;
    std::string charset;
};

// What the reader gives for 'text' fed in the pieces that start at 'cuts'.
Reading Read(const std::string& text, const std::vector<size_t>& cuts = {})
{
    Reading reading;
    CatalogReader reader([&](const CatalogEntry& entry)
                         { reading.entries.push_back(Describe(entry)); });
    size_t from = 0;
    for (size_t cut : cuts)
    {
        reader.Feed(text.data() + from, cut - from);
        from = cut;
    }
    reader.Feed(text.data() + from, text.size() - from);
    reading.complete = reader.Finish();
    reading.charset = reader.Charset();
    return reading;
}

bool Same(const Reading& a, const Reading& b)
{
    return a.entries == b.entries && a.complete == b.complete && a.charset == b.charset;
}

// Where cutting 'text' changes what is read: one byte a piece ("each byte"),
// or two pieces cut at each offset (the offsets named).
std::vector<std::string> CutsThatChangeIt(const std::string& text)
{
    const Reading whole = Read(text);
    std::vector<std::string> changed;
    std::vector<size_t> everyByte;
    for (size_t at = 1; at < text.size(); ++at)
    {
        everyByte.push_back(at);
        if (!Same(Read(text, {at}), whole))
            changed.push_back(std::to_string(at));
    }
    if (!Same(Read(text, everyByte), whole))
        changed.push_back("each byte");
    return changed;
}

std::string WithCrLf(const std::string& text)
{
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

std::string Header(const std::string& charset)
{
    return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=" + charset + "\\n\"\n\n";
}

const std::string kHeaderRead = "<> -> <Content-Type: text/plain; charset=UTF-8\n>";
} // namespace

// Each kind of entry, read whole, with CR LF line ends, and cut anywhere.
TEST(CatalogReader, ReadsEachKindOfEntryHoweverItIsCut)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"the header", Header("UTF-8"), {kHeaderRead}},
        {"continuation lines",
         "msgid \"\"\n\"long \"\n\"text\"\nmsgstr \"lang\"\n\"er Text\"\n",
         {"<long text> -> <langer Text>"}},
        {"contexts, the empty one too",
         "msgctxt \"menu\"\nmsgid \"File\"\nmsgstr \"Datei\"\n\n"
         "msgctxt \"\"\nmsgid \"File\"\nmsgstr \"Akte\"\n\n"
         "msgid \"File\"\nmsgstr \"Feile\"\n",
         {"[menu] <File> -> <Datei>", "[] <File> -> <Akte>", "<File> -> <Feile>"}},
        {"plural forms",
         "msgid \"a file\"\nmsgid_plural \"%d files\"\n"
         "msgstr[0] \"plik\"\nmsgstr[1] \"pliki\"\nmsgstr[2] \"plik\xC3\xB3w\"\n",
         {"plural <a file> -> <plik> <pliki> <plik\xC3\xB3w>"}},
        {"fuzzy among other flags, and flags like it",
         "#, fuzzy, c-format\nmsgid \"a\"\nmsgstr \"A\"\n\n"
         "#,c-format,fuzzy\nmsgid \"b\"\nmsgstr \"B\"\n\n"
         "#, no-fuzzy-format\nmsgid \"c\"\nmsgstr \"C\"\n\n"
         "# fuzzy\n#. fuzzy\nmsgid \"d\"\nmsgstr \"D\"\n",
         {"fuzzy <a> -> <A>", "fuzzy <b> -> <B>", "<c> -> <C>", "<d> -> <D>"}},
        {"comments, and entries with no blank line between them",
         "# translator\n#. extracted\n#: src/a.c:1\n#| msgid \"previous\"\n"
         "msgid \"a\"\nmsgstr \"A\"\n#: src/b.c:2\nmsgid \"b\"\nmsgstr \"B\"\n"
         "msgid \"c\"\nmsgstr \"C\"\n",
         {"<a> -> <A>", "<b> -> <B>", "<c> -> <C>"}},
        {"obsolete entries",
         "msgid \"kept\"\nmsgstr \"da\"\n#~ msgid \"gone\"\n#~ msgstr \"weg\"\n\n"
         "#, fuzzy\n#~| msgid \"older\"\n#~ msgctxt \"c\"\n#~ msgid \"\"\n#~ \"multi\"\n"
         "#~ msgstr \"\"\n#~ \"mehr\"\n\n"
         "#~ msgid \"file\"\n#~ msgid_plural \"files\"\n"
         "#~ msgstr[0] \"Datei\"\n#~ msgstr[1] \"Dateien\"\n",
         {"<kept> -> <da>", "obsolete <gone> -> <weg>", "obsolete fuzzy [c] <multi> -> <mehr>",
          "obsolete plural <file> -> <Datei> <Dateien>"}},
        {"blanks around the keywords, and no final line end",
         "  msgid\t\"a\"  \nmsgstr  \"A\"\t\n\n\t\n   \nmsgid \"b\"\nmsgstr \"B\"",
         {"<a> -> <A>", "<b> -> <B>"}},
    };
    for (const Case& c : cases)
        for (const std::string& text : {c.text, WithCrLf(c.text)})
        {
            SCOPED_TRACE(std::string(c.what) + (text == c.text ? "" : ", with CR LF"));
            EXPECT_EQ(Read(text).entries, c.entries);
            EXPECT_EQ(CutsThatChangeIt(text), std::vector<std::string>());
        }
}

// The C escapes a catalog's strings may hold, in the context, the original
// text and the translation alike.
TEST(CatalogReader, UndoesEachEscape)
{
    const std::pair<std::string, std::string> cases[] = {
        {"line\\nbreak", "line\nbreak"},
        {"\\ttab \\rreturn", "\ttab \rreturn"},
        {"\\\"quoted\\\"", "\"quoted\""},
        {"back\\\\slash \\\\n", "back\\slash \\n"},
        {"\\a\\b\\f\\v", "\a\b\f\v"},
        {"\\'\\?", "'?"},
        {"\\101\\060\\7\\0x", std::string("A0\a\0x", 5)},
        {"\\x41\\x7e\\xC3\\xA9", "A~\xC3\xA9"},
        {"\\101\\1012", "AA2"}, // three octal digits at the most
        {"\\x41g\\x4a", "AgJ"}, // as many hex digits as follow
    };
    for (const auto& [escaped, text] : cases)
    {
        SCOPED_TRACE(escaped);
        const std::string literal = "\"" + escaped + "\"";
        const Reading reading = Read(Header("UTF-8") + "msgctxt " + literal + "\nmsgid " + literal +
                                     "\nmsgstr " + literal + "\n");
        EXPECT_EQ(reading.entries,
                  (std::vector<std::string>{kHeaderRead,
                                            "[" + text + "] <" + text + "> -> <" + text + ">"}));
    }
}

// In the legacy charsets whose two-byte characters may end in the byte of a
// backslash (Shift_JIS's 表 is 95 5C, Big5's 功 A5 5C), that byte is part of
// the character, not an escape; everywhere else a backslash is one, also
// after a byte that would start a pair in those charsets.
TEST(CatalogReader, ASecondByteLikeABackslashIsNoEscapeInLegacyDoubleByteCharsets)
{
    struct Case
    {
        const char* charset;
        std::string literal, text;
    };
    const Case cases[] = {
        {"Shift_JIS", "\x95\\\\n", "\x95\\\n"},         // 表, a line end
        {"Shift_JIS", "\xB1\\n\x95\\", "\xB1\n\x95\\"}, // a one-byte katakana, then a line end
        {"CP932", "\xE0\\\x95\\", "\xE0\\\x95\\"},      // two characters
        {"Big5", "\xA5\\\\\"", "\xA5\\\""},             // 功, a quote
        {"big5-hkscs", "\xA5\\\xA5\\", "\xA5\\\xA5\\"}, // 功功
        {"GBK", "\x81\\\\t", "\x81\\\t"},
        // A character of four bytes, then one of two.
        {"GB18030", "\x81\x30\x81\x30\x81\\\\n", "\x81\x30\x81\x30\x81\\\n"},
        {"JOHAB", "\x88\\\\\\", "\x88\\\\"},
        {"ISO-8859-1", "\xA5\\n", "\xA5\n"}, // ¥ and a line end
        {"EUC-JP", "\xB1\xA1\\t", "\xB1\xA1\t"},
        {"UTF-8", "\xE5\x8A\x9F\\n", "\xE5\x8A\x9F\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.charset) + ": " + c.literal);
        const Reading reading = Read(Header(c.charset) + "msgid \"" + c.literal + "\"\nmsgstr \"" +
                                     c.literal + "\"\n\nmsgid \"next\"\nmsgstr \"\"\n");
        EXPECT_EQ(reading.entries,
                  (std::vector<std::string>{
                      "<> -> <Content-Type: text/plain; charset=" + std::string(c.charset) + "\n>",
                      "<" + c.text + "> -> <" + c.text + ">", "<next> -> <>"}));
    }
}

// The charset the header names, in capitals; none for UTF-8, ASCII and a
// template's placeholder. An obsolete header names none.
TEST(CatalogReader, TakesTheCharsetFromTheHeader)
{
    const std::pair<std::string, std::string> cases[] = {
        {Header("Big5"), "BIG5"},
        {Header("iso-8859-15"), "ISO-8859-15"},
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=KOI8-R; format=flowed\\n\"\n",
         "KOI8-R"},
        {Header("UTF-8"), ""},
        {Header("utf8"), ""},
        {Header("CHARSET"), ""},
        {Header("ASCII"), ""},
        {"msgid \"\"\nmsgstr \"Language: de\\n\"\n", ""},
        {"#~ msgid \"\"\n#~ msgstr \"Content-Type: text/plain; charset=Big5\\n\"\n", ""},
    };
    for (const auto& [text, charset] : cases)
        EXPECT_EQ(Read(text).charset, charset) << text;
}

// Whether the text ends where a catalog may end, and what is read of text
// that is no catalog.
TEST(CatalogReader, SaysWhetherTheTextEndsWhereACatalogMay)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool complete;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"nothing", "", true, {}},
        {"whole entries", "msgid \"a\"\nmsgstr \"A\"\n", true, {"<a> -> <A>"}},
        {"comments after the last entry",
         "msgid \"a\"\nmsgstr \"A\"\n\n# the end\n",
         true,
         {"<a> -> <A>"}},
        {"no final line end", "msgid \"a\"\nmsgstr \"A\"", false, {"<a> -> <A>"}},
        {"cut mid-line, in a string read as nothing",
         "msgid \"a\"\nmsgstr \"A",
         false,
         {"<a> -> <>"}},
        {"cut before the translation",
         "msgid \"a\"\nmsgstr \"A\"\n\nmsgid \"b\"\n",
         false,
         {"<a> -> <A>", "<b> ->"}},
        {"cut after a context",
         "msgid \"a\"\nmsgstr \"A\"\n\nmsgctxt \"c\"\n",
         false,
         {"<a> -> <A>"}},
        {"cut after an obsolete context", "#~ msgctxt \"c\"\n", false, {}},
        {"a string with no closing quote, read as nothing",
         "msgid \"a\nmsgstr \"A\"\n\nmsgid \"b\"\nmsgstr \"B\"\n",
         true,
         {"<> -> <A>", "<b> -> <B>"}},
        {"a string whose last quote is escaped, read up to the backslash",
         "msgid \"a\\\"\nmsgstr \"A\"\n",
         true,
         {"<a> -> <A>"}},
        {"lines of no keyword, skipped with their strings",
         "junk\n\"stray\"\nmsgid \"a\"\nnot \"this\"\n\"nor this\"\nmsgstr \"A\"\n@@@\n",
         true,
         {"<a> -> <A>"}},
        {"a translation with no original text, skipped", "msgstr \"A\"\n", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Reading reading = Read(c.text);
        EXPECT_EQ(reading.complete, c.complete);
        EXPECT_EQ(reading.entries, c.entries);
    }
}
