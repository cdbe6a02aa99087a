// What the box after a merge reports: the messages changed since the old
// catalog, and that every translation of the old catalog is in the output.
// Small catalogs show each group; real ones are checked against gettext's own
// tools.

#include "MergeInputs.h"
#include "MergeTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace
{
const char* const kHeader = "msgid \"\"\nmsgstr \"\"\n"
                            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                            "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";

std::vector<wxString> Names(const MergeReport& report, MergeReport::Group group)
{
    return report.lists[group].first;
}

MergeResult MergeIn(const TempDir& dir, const std::string& oldPo, const std::string& newPo)
{
    WriteFile(dir / "old.po", oldPo);
    WriteFile(dir / "new.po", newPo);
    return Merge(U(dir / "old.po"), U(dir / "new.po"), U(dir / "out.po")).Run();
}
} // namespace

// Each group once: a message kept, one gone, a fuzzy one kept and a fuzzy one
// gone (neither to review: they were not translated), the same text in
// another context, plurals changed both ways, an obsolete entry used again
// and one that stays obsolete.
TEST(Report, SaysWhatChangedSinceTheOldCatalog)
{
    TempDir dir;
    const MergeResult result =
        MergeIn(dir,
                std::string(kHeader) + "msgid \"keep\"\nmsgstr \"behalten\"\n\n"
                                       "msgid \"gone\"\nmsgstr \"weg\"\n\n"
                                       "#, fuzzy\nmsgid \"fuzzy\"\nmsgstr \"unscharf\"\n\n"
                                       "#, fuzzy\nmsgid \"fuzzy gone\"\nmsgstr \"unscharf weg\"\n\n"
                                       "msgctxt \"menu\"\nmsgid \"File\"\nmsgstr \"Datei\"\n\n"
                                       "msgid \"one file\"\nmsgid_plural \"%d files\"\n"
                                       "msgstr[0] \"eine Datei\"\nmsgstr[1] \"%d Dateien\"\n\n"
                                       "msgid \"a day\"\nmsgstr \"ein Tag\"\n\n"
                                       "msgid \"untranslated\"\nmsgstr \"\"\n\n"
                                       "#~ msgid \"back\"\n#~ msgstr \"zur\xC3\xBC\x63k\"\n\n"
                                       "#~ msgid \"still obsolete\"\n#~ msgstr \"noch veraltet\"\n",
                std::string(kHeader) +
                    "msgid \"keep\"\nmsgstr \"\"\n\n"
                    "msgid \"fuzzy\"\nmsgstr \"\"\n\n"
                    "msgctxt \"menu\"\nmsgid \"File\"\nmsgstr \"\"\n\n"
                    "msgid \"File\"\nmsgstr \"\"\n\n"
                    "msgctxt \"toolbar\"\nmsgid \"File\"\nmsgstr \"\"\n\n"
                    "msgid \"one file\"\nmsgstr \"\"\n\n"
                    "msgid \"a day\"\nmsgid_plural \"%d days\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n\n"
                    "msgid \"untranslated\"\nmsgstr \"\"\n\n"
                    "msgid \"back\"\nmsgstr \"\"\n\n"
                    "msgid \"brand\\nnew\"\nmsgstr \"\"\n");
    ASSERT_EQ(result.outcome, MergeResult::Merged) << result.reason;
    const MergeReport& report = result.report;
    EXPECT_EQ(Names(report, MergeReport::New),
              (std::vector<wxString>{"File", "File (context: toolbar)", "brand new"}));
    EXPECT_EQ(Names(report, MergeReport::Gone), std::vector<wxString>{"gone"});
    EXPECT_EQ(Names(report, MergeReport::Back), std::vector<wxString>{"back"});
    EXPECT_EQ(Names(report, MergeReport::ToReview), (std::vector<wxString>{"one file", "a day"}));
    EXPECT_EQ(report.lists[MergeReport::Lost].count, 0u);
    EXPECT_EQ(report.translations, 9u);
    EXPECT_EQ(report.Lines(), "Since the old catalog: 3 new messages, 1 message gone, 1 message "
                              "back, 2 messages to review.\nAll 9 translations of the old "
                              "catalog are in the output.");
    EXPECT_EQ(report.Details(), "New messages, to translate (3):\n    File\n"
                                "    File (context: toolbar)\n    brand new\n\n"
                                "Messages gone, kept as obsolete entries (1):\n    gone\n\n"
                                "Obsolete entries used again (1):\n    back\n\n"
                                "Messages to review, marked fuzzy (2):\n    one file\n    a day\n");
}

// The proof compares text as text: an old catalog in another charset, with
// escapes that msgmerge writes as the characters themselves, and CR LF line
// ends, loses nothing, and the lists name the messages in UTF-8.
TEST(Report, ComparesTranslationsAsTextAcrossCharsetsAndEscapes)
{
    const std::string latin1 = "msgid \"\"\nmsgstr \"\"\n"
                               "\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
                               "msgid \"Open\"\nmsgstr \"\xD6\x66\x66nen \\x41\\101\"\n\n"
                               "msgid \"Gr\xFC\xDF\x65\"\nmsgstr \"Gr\xFC\xDF\x65 \\\"x\\\"\"\n\n"
                               "msgid \"Line\"\nmsgstr \"\"\n\"Zeile\\n\"\n\"zwei\"\n";
    std::string crlf;
    for (char c : latin1)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string newPo = std::string(kHeader) + "msgid \"Open\"\nmsgstr \"\"\n\n"
                                                     "msgid \"Line\"\nmsgstr \"\"\n";
    for (const std::string& oldPo : {latin1, crlf})
    {
        TempDir dir;
        const MergeResult result = MergeIn(dir, oldPo, newPo);
        ASSERT_EQ(result.outcome, MergeResult::Merged) << result.reason;
        EXPECT_NE(ReadFile(dir / "out.po").find("\xC3\x96\x66\x66nen AA"), std::string::npos)
            << "the output is not in UTF-8, or msgmerge kept the escapes";
        EXPECT_EQ(result.report.translations, 3u);
        EXPECT_EQ(result.report.lists[MergeReport::Lost].count, 0u);
        EXPECT_EQ(Names(result.report, MergeReport::Gone), std::vector<wxString>{U("Grüße")});
    }
}

// Shell scripts in msgmerge's place, and gettext's own tools as the oracle,
// on Linux.
#ifndef __WINDOWS__

// An old catalog whose texts do not convert from its charset (here an EUC-JP
// lead byte without its second byte) cannot be compared with an output in
// UTF-8: the output is not replaced, and the reason says why. The stand-in
// writes the merged catalog given.
TEST(Report, ACatalogThatDoesNotConvertKeepsTheOutputAsItWas)
{
    TempDir dir;
    WriteFile(dir / "merged.po", std::string(kHeader) + "msgid \"Open\"\nmsgstr \"Otworz\"\n");
    WriteFile(dir / "out.po", kPrecious);
    const FakeMsgmerge fake(dir, "cat '" + dir / "merged.po" + "'");
    const MergeResult result = MergeIn(dir,
                                       "msgid \"\"\nmsgstr \"\"\n"
                                       "\"Content-Type: text/plain; charset=EUC-JP\\n\"\n\n"
                                       "msgid \"Open\"\nmsgstr \"Otw\xA1rz\"\n",
                                       std::string(kHeader) + "msgid \"Open\"\nmsgstr \"\"\n");
    EXPECT_EQ(result.outcome, MergeResult::Failed);
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.reason, "The merged catalog could not be checked against the old catalog, "
                             "so the output file was left as it was: the texts of the old "
                             "catalog do not convert from its charset \"EUC-JP\" into Unicode, "
                             "as they must to be compared with the merged catalog's.");
    EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
}

// A msgmerge that leaves a translation out does not replace the output, which
// here is the old catalog itself, and the reason names the message; with
// more than a few, the rest are counted, and all are in the details.
TEST(Report, ATranslationLeftOutKeepsTheOutputAsItWas)
{
    TempDir dir;
    std::string oldPo = kHeader, newPo = kHeader;
    for (int i = 0; i < 8; ++i)
    {
        oldPo += "msgid \"m" + std::to_string(i) + "\"\nmsgstr \"t" + std::to_string(i) + "\"\n\n";
        newPo += "msgid \"m" + std::to_string(i) + "\"\nmsgstr \"\"\n\n";
    }
    WriteFile(dir / "new.po", newPo);
    for (const int dropped : {1, 7})
    {
        SCOPED_TRACE(dropped);
        WriteFile(dir / "old.po", oldPo);
        // Blanks the first 'dropped' translations of the merged catalog.
        const FakeMsgmerge fake(dir, "/usr/bin/msgmerge \"$@\" | sed '/^msgstr \"t[0-" +
                                         std::to_string(dropped - 1) + "]\"$/s/\".*\"/\"\"/'");
        const MergeResult result =
            Merge(U(dir / "old.po"), U(dir / "new.po"), U(dir / "old.po")).Run();
        EXPECT_EQ(result.outcome, MergeResult::Failed);
        EXPECT_EQ(ReadFile(dir / "old.po"), oldPo);
        EXPECT_EQ(result.report.lists[MergeReport::Lost].count, size_t(dropped));
        if (dropped == 1)
            EXPECT_EQ(result.reason, "msgmerge left out 1 translation of the old catalog. The "
                                     "output file was left as it was, so that no translation is "
                                     "lost:\n    m0");
        else
            EXPECT_EQ(result.reason, "msgmerge left out 7 translations of the old catalog. The "
                                     "output file was left as it was, so that no translation is "
                                     "lost:\n    m0\n    m1\n    m2\n    m3\n    m4\n"
                                     "    and 2 more (see the details)");
        EXPECT_NE(result.report.Details().find(dropped == 1 ? "    m0\n" : "    m6\n"),
                  wxString::npos);
    }
}

namespace
{
// The messages of a catalog as gettext's own tools see them, by context and
// original text: msgattrib keeps the ones asked for, as active entries, and
// msgcat writes them one way for all.
std::set<std::string> Messages(const std::string& path, const std::string& msgattrib)
{
    const std::string text =
        CommandOutput("msgattrib " + msgattrib + " 2>/dev/null" + " '" + path +
                      "' | msgattrib --clear-obsolete | msgcat --no-wrap - 2>/dev/null");
    std::set<std::string> keys;
    std::string key;
    bool inKey = false;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    {
        const std::string line = text.substr(from, end - from);
        if (line.rfind("msgctxt ", 0) == 0 || line.rfind("msgid ", 0) == 0)
            key += line + "\n", inKey = true;
        else if (inKey && line.rfind("\"", 0) == 0)
            key += line + "\n";
        else if (inKey)
        {
            if (key != "msgid \"\"\n")
                keys.insert(key);
            key.clear();
            inKey = false;
        }
    }
    return keys;
}

size_t Common(const std::set<std::string>& a, const std::set<std::string>& b)
{
    size_t n = 0;
    for (const std::string& key : a)
        n += b.count(key);
    return n;
}

// The real template, changed as a new release changes it: every seventh
// message gone, every third plural made singular, and new messages.
std::string NewTemplate(const std::string& pot)
{
    std::string changed;
    size_t from = 0, index = 0, plurals = 0;
    while (from < pot.size())
    {
        size_t end = pot.find("\n\n", from);
        end = end == std::string::npos ? pot.size() : end + 2;
        std::string entry = pot.substr(from, end - from);
        from = end;
        if (index++ % 7 == 6)
            continue;
        const size_t plural = entry.find("\nmsgid_plural ");
        if (plural != std::string::npos && plurals++ % 3 == 0)
            entry = entry.substr(0, plural) + "\nmsgstr \"\"\n\n";
        changed += entry;
    }
    for (int i = 0; i < 20; ++i)
        changed += "\nmsgid \"A message of the new release, number " + std::to_string(i) +
                   "\"\nmsgstr \"\"\n";
    return changed;
}

// Merges the catalog OLD with the template NEW into OUT, and checks the
// report against what gettext's own tools count: the groups, the
// translations and the proof. Adds to the totals of the Gone and Back groups.
void ExpectReportAgreesWithGettext(const std::string& old, const std::string& newPo,
                                   const std::string& out, size_t& gone, size_t& back)
{
    SCOPED_TRACE(old + " with " + newPo);
    const MergeResult result = Merge(U(old), U(newPo), U(out)).Run();
    ASSERT_EQ(result.outcome, MergeResult::Merged) << result.reason;
    const MergeReport& report = result.report;

    const auto oldActive = Messages(old, "--no-obsolete");
    const auto oldFirm = Messages(old, "--no-obsolete --translated --no-fuzzy");
    const auto oldObsolete = Messages(old, "--only-obsolete --translated");
    const auto outActive = Messages(out, "--no-obsolete");
    const size_t reused = Common(outActive, oldObsolete);
    EXPECT_EQ(report.lists[MergeReport::New].count,
              outActive.size() - Common(outActive, oldActive) - reused);
    EXPECT_EQ(report.lists[MergeReport::Back].count, reused);
    EXPECT_EQ(report.lists[MergeReport::Gone].count,
              Common(Messages(out, "--only-obsolete"), oldFirm));
    EXPECT_EQ(report.lists[MergeReport::ToReview].count,
              Common(Messages(out, "--no-obsolete --only-fuzzy"), oldFirm));
    EXPECT_EQ(report.translations, Messages(old, "--translated").size());
    EXPECT_EQ(report.lists[MergeReport::Lost].count, 0u);
    gone += report.lists[MergeReport::Gone].count;
    back += report.lists[MergeReport::Back].count;
}
} // namespace

// The groups and the proof on coreutils' own catalogs (script/test makes them
// from Debian's package), against msgattrib and msgcat: every third of them,
// in forty languages, through two releases. The first changes the template;
// the second is the template as it was, which meets the catalogs the first
// left with fuzzy, untranslated and obsolete entries, and brings messages back.
TEST(Report, AgreesWithGettextsOwnToolsOnRealCatalogs)
{
    const char* source = std::getenv("QUILLMERE_REAL_CATALOGS");
    if (!source)
        GTEST_SKIP() << "QUILLMERE_REAL_CATALOGS is not set: script/test sets it";
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string pot = ReadFile(std::string(source) + "/coreutils.pot");
    const std::string releases[] = {dir / "next.pot", dir / "again.pot"};
    WriteFile(releases[0], NewTemplate(pot));
    WriteFile(releases[1], pot);
    std::vector<std::string> paths;
    for (const fs::directory_entry& file : fs::directory_iterator(source))
        if (file.path().extension() == ".po")
            paths.push_back(file.path().string());
    std::sort(paths.begin(), paths.end());
    size_t catalogs = 0, gone = 0, back = 0;
    for (size_t i = 0; i < paths.size(); i += 3, ++catalogs)
    {
        std::string old = paths[i];
        for (const std::string& release : releases)
        {
            const std::string out = release + ".po";
            ExpectReportAgreesWithGettext(old, release, out, gone, back);
            old = out;
        }
    }
    EXPECT_GT(catalogs, 10u);
    EXPECT_GT(gone, 0u);
    EXPECT_GT(back, 0u);
}
// Real catalogs in the legacy charsets whose two-byte characters may end in
// the byte of a backslash, as iconv writes them (transliterating what the
// charset lacks): merged with the template, which keeps their charset, and
// with the template in UTF-8, into which msgmerge converts them; each proven,
// with every translation found.
TEST(Report, RealCatalogsInLegacyDoubleByteCharsetsAreProven)
{
    const char* source = std::getenv("QUILLMERE_REAL_CATALOGS");
    if (!source)
        GTEST_SKIP() << "QUILLMERE_REAL_CATALOGS is not set: script/test sets it";
    TempDir dir;
    const std::string utf8 = "charset=UTF-8";
    const std::string utf8Pot = NewTemplate(ReadFile(std::string(source) + "/coreutils.pot"));
    std::string pot = utf8Pot;
    pot.replace(pot.find(utf8), utf8.size(), "charset=CHARSET");
    // (Not JOHAB: glibc's has no backslash, and iconv turns a catalog's
    // escapes into question marks.)
    const std::pair<const char*, const char*> catalogs[] = {{"ja", "SHIFT_JIS"},
                                                            {"zh_TW", "BIG5"},
                                                            {"zh_TW", "BIG5-HKSCS"},
                                                            {"zh_CN", "GBK"},
                                                            {"zh_CN", "GB18030"}};
    for (const auto& [lang, charset] : catalogs)
    {
        std::string oldPo = CommandOutput(std::string("iconv -f UTF-8 -t ") + charset +
                                          "//TRANSLIT '" + source + "/" + lang + ".po'");
        oldPo.replace(oldPo.find(utf8), utf8.size(), std::string("charset=") + charset);
        for (const std::string* newPo : {static_cast<const std::string*>(&pot), &utf8Pot})
        {
            SCOPED_TRACE(std::string(lang) + " in " + charset +
                         (newPo == &pot ? ", with the template" : ", with it in UTF-8"));
            const MergeResult result = MergeIn(dir, oldPo, *newPo);
            ASSERT_EQ(result.outcome, MergeResult::Merged) << result.reason;
            EXPECT_TRUE(result.report.checked) << result.report.uncheckedWhy;
            EXPECT_EQ(result.report.lists[MergeReport::Lost].count, 0u);
            EXPECT_EQ(result.report.translations, Messages(dir / "old.po", "--translated").size());
            EXPECT_GT(result.report.lists[MergeReport::Gone].count, 0u);
        }
    }
}
#endif
