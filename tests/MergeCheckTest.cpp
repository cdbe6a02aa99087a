// The report's check alone: an old catalog (in a file, as the check reads
// it) against an output given in memory, without msgmerge. What changed, the
// proof that every translation is in the output, and why a check could not
// be made.

#include "MergeReport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char* const kHeader = "msgid \"\"\nmsgstr \"\"\n"
                            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                            "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";

std::string HeaderIn(const std::string& charset)
{
    return "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + charset + "\\n\"\n\n";
}

// The check of the output 'outPo' against the old catalog at 'oldPath'.
MergeReport CheckAgainst(const std::string& oldPath, const std::string& outPo)
{
    OldCatalog old(U(oldPath).ToStdWstring());
    MergeCheck check(old);
    CatalogReader reader([&check](const CatalogEntry& entry) { check.Add(entry); });
    reader.Feed(outPo.data(), outPo.size());
    reader.Finish();
    return check.Finish();
}

// The same against the old catalog 'oldPo'.
MergeReport Check(const std::string& oldPo, const std::string& outPo)
{
    TempDir dir;
    WriteFile(dir / "old.po", oldPo);
    return CheckAgainst(dir / "old.po", outPo);
}

// An entry's lines, made those of an obsolete entry.
std::string Obsolete(const std::string& entry)
{
    std::string text = "#~ ";
    for (size_t i = 0; i < entry.size(); ++i)
        text += entry[i] + std::string(entry[i] == '\n' && i + 1 < entry.size() ? "#~ " : "");
    return text;
}

// The groups that are not empty, each with the messages it names: "new: a,
// b; lost: c".
std::string Groups(const MergeReport& report)
{
    const char* const names[] = {"new", "gone", "back", "review", "lost"};
    std::string groups;
    for (int group = MergeReport::New; group < MergeReport::Groups; ++group)
    {
        const MergeReport::List& list = report.lists[group];
        if (!list.count)
            continue;
        groups += std::string(groups.empty() ? "" : "; ") + names[group] + ":";
        for (size_t i = 0; i < list.first.size(); ++i)
            groups += std::string(i ? ", " : " ") + list.first[i].utf8_string();
        if (list.count != list.first.size())
            groups += " (of " + std::to_string(list.count) + ")";
    }
    return groups;
}

struct Case
{
    const char* what;
    std::string oldEntries, outEntries, groups;
};

void ExpectGroups(const Case& c)
{
    SCOPED_TRACE(c.what);
    const MergeReport report = Check(kHeader + c.oldEntries, kHeader + c.outEntries);
    EXPECT_TRUE(report.checked) << report.uncheckedWhy;
    EXPECT_EQ(Groups(report), c.groups);
}
} // namespace

// Each group of the report, and the messages it does not take.
TEST(MergeCheck, PutsEachMessageInItsGroup)
{
    const Case cases[] = {
        {"a message kept", "msgid \"a\"\nmsgstr \"A\"\n", "msgid \"a\"\nmsgstr \"A\"\n", ""},
        {"new messages, one the same text in a new context", "msgid \"a\"\nmsgstr \"A\"\n",
         "msgid \"a\"\nmsgstr \"A\"\n\nmsgid \"b\"\nmsgstr \"\"\n\n"
         "msgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"\"\n",
         "new: b, a (context: menu)"},
        {"a translated message gone", "msgid \"a\"\nmsgstr \"A\"\n",
         "#~ msgid \"a\"\n#~ msgstr \"A\"\n", "gone: a"},
        {"a fuzzy message gone, not counted", "#, fuzzy\nmsgid \"a\"\nmsgstr \"A\"\n",
         "#, fuzzy\n#~ msgid \"a\"\n#~ msgstr \"A\"\n", ""},
        {"obsolete entries used again, only a translated one counted back",
         "#~ msgid \"a\"\n#~ msgstr \"A\"\n\n#~ msgid \"b\"\n#~ msgstr \"\"\n",
         "msgid \"a\"\nmsgstr \"A\"\n\nmsgid \"b\"\nmsgstr \"\"\n", "new: b; back: a"},
        {"a translated message marked fuzzy, to review; a fuzzy one still fuzzy, not",
         "msgid \"a\"\nmsgstr \"A\"\n\n#, fuzzy\nmsgid \"b\"\nmsgstr \"B\"\n",
         "#, fuzzy\nmsgid \"a\"\nmsgstr \"A\"\n\n#, fuzzy\nmsgid \"b\"\nmsgstr \"B\"\n",
         "review: a"},
        {"translations emptied, changed, left out, or under another context",
         "msgid \"a\"\nmsgstr \"A\"\n\nmsgid \"b\"\nmsgstr \"B\"\n\nmsgid \"c\"\nmsgstr \"C\"\n\n"
         "msgctxt \"menu\"\nmsgid \"d\"\nmsgstr \"D\"\n",
         "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"b\"\nmsgstr \"X\"\n\nmsgid \"d\"\nmsgstr \"D\"\n",
         "new: d; lost: a, b, c, d (context: menu)"},
        {"fuzzy and obsolete translations left out",
         "#, fuzzy\nmsgid \"a\"\nmsgstr \"A\"\n\n#~ msgid \"b\"\n#~ msgstr \"B\"\n",
         "msgid \"a\"\nmsgstr \"\"\n", "lost: a, b"},
        {"untranslated messages left out",
         "msgid \"a\"\nmsgstr \"\"\n\n#~ msgid \"b\"\n#~ msgstr \"\"\n", "", ""},
    };
    for (const Case& c : cases)
        ExpectGroups(c);
}

// msgmerge keeps a translation as it was, except where the message's plural
// changed: a plural becomes its first form, a singular goes into every form.
// Every form counts.
TEST(MergeCheck, FollowsAMessageThatBecomesPluralOrSingular)
{
    const std::string plural =
        "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"A\"\nmsgstr[1] \"As\"\n";
    const std::string singular = "msgid \"a\"\nmsgstr \"A\"\n";
    const Case cases[] = {
        {"a plural kept", plural, plural, ""},
        {"a plural with one form changed", plural,
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"A\"\nmsgstr[1] \"\"\n", "lost: a"},
        {"a plural made singular, its first form kept", plural, "#, fuzzy\n" + singular,
         "review: a"},
        {"a plural made singular, another form kept", plural, "msgid \"a\"\nmsgstr \"As\"\n",
         "lost: a"},
        {"a singular made plural, in every form", singular,
         "#, fuzzy\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"A\"\nmsgstr[1] \"A\"\n",
         "review: a"},
        {"a singular made plural, in its first form only", singular,
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"A\"\nmsgstr[1] \"\"\n", "lost: a"},
        {"an obsolete plural used again as a singular", Obsolete(plural),
         "msgid \"a\"\nmsgstr \"A\"\n", "back: a"},
    };
    for (const Case& c : cases)
        ExpectGroups(c);
}

// The proof: each translation of the old catalog, whatever its kind, is found
// in an output that has it, and named when the output lacks it or has it
// emptied. Translations are counted as gettext counts them: fuzzy and
// obsolete ones too, untranslated ones not.
TEST(MergeCheck, ProvesEachTranslationIsInTheOutput)
{
    struct Entry
    {
        const char* name; // none: no translation
        std::string text, emptied;
    };
    const Entry entries[] = {
        {"a", "msgid \"a\"\nmsgstr \"A\"\n", "msgid \"a\"\nmsgstr \"\"\n"},
        {"fuzzy", "#, fuzzy\nmsgid \"fuzzy\"\nmsgstr \"F\"\n", "msgid \"fuzzy\"\nmsgstr \"\"\n"},
        {"obsolete", "#~ msgid \"obsolete\"\n#~ msgstr \"O\"\n",
         "#~ msgid \"obsolete\"\n#~ msgstr \"\"\n"},
        {"obsolete fuzzy", "#, fuzzy\n#~ msgid \"obsolete fuzzy\"\n#~ msgstr \"OF\"\n",
         "#~ msgid \"obsolete fuzzy\"\n#~ msgstr \"\"\n"},
        {"p", "msgid \"p\"\nmsgid_plural \"ps\"\nmsgstr[0] \"P\"\nmsgstr[1] \"Ps\"\n",
         "msgid \"p\"\nmsgid_plural \"ps\"\nmsgstr[0] \"P\"\nmsgstr[1] \"\"\n"},
        {"c (context: x)", "msgctxt \"x\"\nmsgid \"c\"\nmsgstr \"A\"\n",
         "msgctxt \"x\"\nmsgid \"c\"\nmsgstr \"\"\n"},
        {nullptr, "msgid \"u\"\nmsgstr \"\"\n", ""},
        {nullptr, "#, fuzzy\n#~ msgid \"ou\"\n#~ msgstr \"\"\n", ""},
    };
    // The old catalog with entry 'changed' left out, or emptied.
    auto catalog = [&entries](size_t changed, bool emptied)
    {
        std::string text = kHeader;
        for (size_t i = 0; i < std::size(entries); ++i)
            text += (i != changed ? entries[i].text : emptied ? entries[i].emptied : "") + "\n";
        return text;
    };
    const std::string oldPo = catalog(std::size(entries), false);
    const MergeReport whole = Check(oldPo, oldPo);
    EXPECT_EQ(whole.translations, 6u);
    EXPECT_EQ(whole.firm, 3u);
    EXPECT_EQ(Groups(whole), "");
    EXPECT_EQ(whole.Lines(), "The old catalog has the same messages.\n"
                             "All 6 translations of the old catalog are in the output.");
    for (size_t i = 0; i < std::size(entries); ++i)
        for (const bool emptied : {false, true})
        {
            SCOPED_TRACE(entries[i].text + (emptied ? "emptied" : "left out"));
            const MergeReport report = Check(oldPo, catalog(i, emptied));
            EXPECT_TRUE(report.checked) << report.uncheckedWhy;
            EXPECT_EQ(Groups(report),
                      entries[i].name ? std::string("lost: ") + entries[i].name : "");
        }
}

// Where the output's charset is not the old catalog's, texts are compared in
// UTF-8, a backslash matching the yen sign that glibc's iconv makes of
// Shift_JIS's 0x5C; where it is the same, as they are. The messages are named
// in UTF-8 either way, as iconv converts them.
TEST(MergeCheck, ComparesTextsAcrossCharsets)
{
    struct CharsetCase
    {
        const char* charset;
        std::string literal, utf8, name;
    };
    const CharsetCase cases[] = {
        {"ISO-8859-1", "Gr\xFC\xDF\x65", "Gr\xC3\xBC\xC3\x9F\x65", "Gr\xC3\xBC\xC3\x9F\x65"},
        {"Big5", "\xA5\\", "\xE5\x8A\x9F", "\xE5\x8A\x9F"},      // 功
        {"Shift_JIS", "\x95\\", "\xE8\xA1\xA8", "\xE8\xA1\xA8"}, // 表
        {"Shift_JIS", "C:\\\\dir", "C:\\\\dir",
         "C:\xC2\xA5"
         "dir"},
    };
    // A catalog in 'charset' of the message, translated as itself, then "b";
    // either may be obsolete.
    auto catalog = [](const std::string& charset, const std::string& message, bool gone, bool bGone)
    {
        const std::string entry = "msgid \"" + message + "\"\nmsgstr \"" + message + "\"\n";
        const std::string b = "msgid \"b\"\nmsgstr \"B\"\n";
        return HeaderIn(charset) + (gone ? Obsolete(entry) : entry) + "\n" +
               (bGone ? Obsolete(b) : b);
    };
    for (const CharsetCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.charset) + ": " + c.name);
        const std::string oldPo = catalog(c.charset, c.literal, false, false);
        // Converted into UTF-8, as msgmerge converts it, and in its own charset.
        EXPECT_EQ(Groups(Check(oldPo, catalog("UTF-8", c.utf8, false, true))), "gone: b");
        EXPECT_EQ(Groups(Check(oldPo, catalog(c.charset, c.literal, true, false))),
                  "gone: " + c.name);
        const std::string changed = HeaderIn("UTF-8") + "msgid \"" + c.utf8 +
                                    "\"\nmsgstr \"?\"\n\nmsgid \"b\"\nmsgstr \"B\"\n";
        EXPECT_EQ(Groups(Check(oldPo, changed)), "lost: " + c.name);
    }
}

// Where the output cannot be checked, the report says why, and whether the
// merge may go on unchecked: only where msgmerge alone could read the old
// catalog.
TEST(MergeCheck, SaysWhyTheOutputCouldNotBeChecked)
{
    TempDir dir;
    const std::string outPo = kHeader + std::string("msgid \"a\"\nmsgstr \"A\"\n");
    struct Unchecked
    {
        const char* what;
        std::string oldPath, outPo, why;
        bool mayGoOn;
    };
    WriteFile(dir / "old.po", outPo);
    WriteFile(dir / "euc-jp.po", HeaderIn("EUC-JP") + "msgid \"a\"\nmsgstr \"\xA1\"\n");
    const Unchecked cases[] = {
        {"no old catalog", dir / "none.po", outPo,
         "the old catalog could not be read again: ", false},
        {"a directory", dir.Path(), outPo,
         "the old catalog is not a plain file but a named pipe or the like, which only msgmerge "
         "could read, once",
         true},
        {"an old catalog that does not convert", dir / "euc-jp.po", outPo,
         "the texts of the old catalog do not convert from its charset \"EUC-JP\" into Unicode, "
         "as they must to be compared with the merged catalog's",
         false},
        {"an output that does not convert", dir / "old.po",
         HeaderIn("EUC-JP") + "msgid \"a\"\nmsgstr \"\xA1\"\n",
         "the texts of the merged catalog do not convert from its charset \"EUC-JP\" into "
         "Unicode, as they must to be compared with the old catalog's",
         false},
        {"an output in an unknown charset", dir / "old.po",
         HeaderIn("NO-SUCH-CHARSET") + "msgid \"a\"\nmsgstr \"A\"\n",
         "the texts of the merged catalog do not convert from its charset \"NO-SUCH-CHARSET\" "
         "into Unicode, as they must to be compared with the old catalog's",
         false},
    };
    for (const Unchecked& c : cases)
    {
        SCOPED_TRACE(c.what);
        const MergeReport report = CheckAgainst(c.oldPath, c.outPo);
        EXPECT_FALSE(report.checked);
        EXPECT_TRUE(report.uncheckedWhy.StartsWith(U(c.why))) << report.uncheckedWhy;
        EXPECT_EQ(report.mayGoOnUnchecked, c.mayGoOn);
        EXPECT_EQ(Groups(report), "");
    }
}
