// What "Finished" says the output holds, counted as gettext's own tools
// count: msgfmt --statistics and msgattrib are the oracle.

#include "CatalogCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/uilocale.h>

#include <cstdio>
#include <regex>

namespace
{
// Wants the digits and one space directly before 'what', so "translated message" is not found
// inside "3 untranslated messages". The singular finds the plural too, being its beginning. No
// match gives 0, as msgfmt leaves out the fuzzy and untranslated parts when they are zero.
size_t Number(const std::string& text, const char* what)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(std::string("(\\d+) ") + what)) ? std::stoul(m[1])
                                                                                 : 0;
}

// msgfmt's statistics for the catalog in 'path', and the obsolete entries
// msgattrib writes out of it (gettext writes none without a translation).
CatalogCounts Oracle(const std::string& path)
{
    // LC_ALL=C keeps the words in English for Number() to find. msgfmt prints its statistics on
    // standard error, which 2>&1 brings into what CommandOutput() reads.
    const std::string stats =
        CommandOutput("LC_ALL=C msgfmt --statistics -o /dev/null '" + path + "' 2>&1");
    const std::string obsolete = CommandOutput("LC_ALL=C msgattrib --only-obsolete '" + path + "'");
    CatalogCounts c;
    c.translated = Number(stats, "translated message");
    c.fuzzy = Number(stats, "fuzzy translation");
    c.untranslated = Number(stats, "untranslated message");
    c.messages = c.translated + c.fuzzy + c.untranslated;
    // The space after msgid keeps "#~ msgid_plural" out, so an obsolete plural entry counts once.
    // A match counts at the start of a line alone; at == 0 covers the first line, with no '\n'
    // before it. ++at moves on from the match just looked at.
    for (size_t at = 0; (at = obsolete.find("#~ msgid ", at)) != std::string::npos; ++at)
        c.obsolete += at == 0 || obsolete[at - 1] == '\n';
    return c;
}

// The counts, given the catalog in pieces of 'piece' bytes.
CatalogCounts Count(const std::string& catalog, size_t piece)
{
    CatalogCounts counts;
    CatalogReader reader([&counts](const CatalogEntry& entry) { counts.Add(entry); });
    // The last piece may be shorter: 10 bytes in pieces of 7 go as 7 and 3. 'piece' must not be 0,
    // or 'at' would never move.
    for (size_t at = 0; at < catalog.size(); at += piece)
        reader.Feed(catalog.data() + at, std::min(piece, catalog.size() - at));
    counts.complete = reader.Finish();
    return counts;
}

// Both sides are compared as this text, so a failure shows all five numbers at once. 'complete'
// stays out of it, as Oracle() does not set it.
std::string Describe(const CatalogCounts& c)
{
    return std::to_string(c.messages) + " messages: " + std::to_string(c.translated) +
           " translated, " + std::to_string(c.untranslated) + " untranslated, " +
           std::to_string(c.fuzzy) + " fuzzy, " + std::to_string(c.obsolete) + " obsolete";
}

// Ends after one line end, so cases that want a blank line before their first entry begin with
// "\n". nplurals=2 fits the pairs msgstr[0] and msgstr[1] below.
const char* const kHeader = "msgid \"\"\nmsgstr \"\"\n"
                            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                            "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n";
} // namespace

TEST(Summary, CountsAsGettextsOwnToolsCount)
{
    const std::string merged = []
    {
        TempDir d;
        const CatalogPair pair = GenerateCatalogs(3000);
        WriteFile(d / "old.po", pair.oldCatalog);
        WriteFile(d / "new.po", pair.newCatalog);
        return ReferenceMerge(d / "old.po", d / "new.po");
    }();
    struct Case
    {
        const char* what;
        std::string catalog;
    };
    const Case cases[] = {
        {"header only", kHeader},
        {"plural forms",
         std::string(kHeader) +
             "\nmsgid \"file\"\nmsgid_plural \"files\"\n"
             "msgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n\n"
             "msgid \"dir\"\nmsgid_plural \"dirs\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n\n"
             "msgid \"one\"\nmsgid_plural \"many\"\n"
             "msgstr[0] \"eins\"\nmsgstr[1] \"\"\n"},
        {"fuzzy, with other flags and earlier msgids",
         std::string(kHeader) + "\n#, fuzzy, c-format\n#| msgid \"Open %s\"\n"
                                "msgid \"Open %s now\"\nmsgstr \"%s öffnen\"\n\n"
                                "#, c-format, fuzzy\nmsgid \"x\"\nmsgstr \"y\"\n\n"
                                "#, fuzzy\nmsgid \"no translation\"\nmsgstr \"\"\n\n"
                                "#, no-fuzzy-format\nmsgid \"not fuzzy\"\nmsgstr \"nicht\"\n"},
        {"continuation lines", std::string(kHeader) +
                                   "\nmsgid \"\"\n\"long \"\n\"message\"\nmsgstr \"\"\n\"lang\"\n\n"
                                   "msgid \"split\"\nmsgstr \"\"\n\"\"\n\n"
                                   "msgctxt \"menu\"\nmsgid \"\"\nmsgstr \"Kontext\"\n"},
        {"obsolete entries",
         std::string(kHeader) +
             "\nmsgid \"kept\"\nmsgstr \"da\"\n\n#~ msgid \"gone\"\n#~ msgstr \"weg\"\n\n"
             "#, fuzzy\n#~| msgid \"old\"\n#~ msgid \"older\"\n#~ msgstr \"älter\"\n\n"
             "#~ msgid \"never translated\"\n#~ msgstr \"\"\n\n"
             "#~ msgctxt \"c\"\n#~ msgid \"\"\n#~ \"multi\"\n#~ msgstr \"\"\n#~ \"mehr\"\n\n"
             "#~ msgid \"file\"\n#~ msgid_plural \"files\"\n"
             "#~ msgstr[0] \"Datei\"\n#~ msgstr[1] \"Dateien\"\n"},
        {"no blank lines, no final line end",
         std::string(kHeader) + "msgid \"a\"\nmsgstr \"b\"\n#: x.c:1\nmsgid \"c\"\nmsgstr \"\"\n"
                                "msgid \"d\"\nmsgstr \"e\""},
        {"msgmerge's output of 3,000 messages", merged},
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "catalog.po", c.catalog);
        const std::string expected = Describe(Oracle(dir / "catalog.po"));
        // The whole at once, then pieces of 7 bytes and of 1, which cut through keywords, escapes
        // and the two bytes of "ö": the counts must not depend on where the cuts fall.
        for (size_t piece : {c.catalog.size() + 1, size_t(7), size_t(1)})
            EXPECT_EQ(Describe(Count(c.catalog, piece)), expected) << "in pieces of " << piece;
    }
}

TEST(Summary, NumbersAreWrittenAsTheUsersLocaleWritesThem)
{
    // Translated, untranslated and fuzzy add up to the messages (1234000 + 567 + 0 = 1234567); the
    // obsolete entry is counted apart.
    const CatalogCounts counts{1234567, 1234000, 567, 0, 1};
    EXPECT_EQ(counts.Summary(), "1234567 messages: 1234000 translated, 567 untranslated, 0 fuzzy. "
                                "1 obsolete entry kept.");

    // A German locale of our own: the system may have none installed.
    TempDir locales;
    ASSERT_EQ(
        std::system(("localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8") + "'").c_str()),
        0);
    // Set before the locale is chosen, as the C library looks for it in LOCPATH. Declared after
    // 'locales', it is undone before that directory goes.
    const ScopedEnv path("LOCPATH", locales.Path());
    ASSERT_TRUE(wxUILocale::UseLocaleName("de_DE.UTF-8"));
    // Kept in a variable so that the locale is back to C before the check, whatever its result.
    const wxString german = counts.Summary();
    wxUILocale::UseLocaleName("C");
    EXPECT_EQ(german, "1.234.567 messages: 1.234.000 translated, 567 untranslated, 0 fuzzy. "
                      "1 obsolete entry kept.");
}
