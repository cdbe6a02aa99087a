// Merging through the real dialog, on real files: what holds on every
// platform. The platform's own cases are in MergeTest_Unix.cpp and
// MergeTest_Windows.cpp.

#include "MergeFixture.h"
#include "WindowSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#ifndef __WINDOWS__
#include <unistd.h>
#endif

namespace
{
#ifdef __WINDOWS__
const bool kUnix = false;
#else
const bool kUnix = true;
#endif

// How msgmerge names itself in its messages.
const std::string kTool = kUnix ? "msgmerge" : "msgmerge.exe";

// What only the Linux system says, after what both say.
std::string OnUnix(const char* text)
{
    return kUnix ? text : "";
}
} // namespace

// A msgmerge that leaves a translation out must not replace the output, which
// is the old catalog itself here, as translators often have it; the box
// names the message.
TEST_F(MergeTest, ATranslationLeftOutByMsgmergeLeavesTheOutputAsItWas)
{
    WriteInputs();
    const auto fake = FakeMsgmerge::Dropping(dir, "Open");
    Merge(dir / "old.po", dir / "new.po", dir / "old.po");
    ExpectRefusal("msgmerge left out 1 translation of the old catalog. The output file was "
                  "left as it was, so that no translation is lost:\n    Open");
    EXPECT_EQ(boxes.boxes[0].details, "Translations the output would lack (1):\n    Open\n");
    EXPECT_EQ(ReadFile(dir / "old.po"), kOldPo);
}

// Catalogs in the legacy charsets whose two-byte characters may end in the
// byte of a backslash (Big5's 功 is A5 5C), with such characters inside a
// text, before its closing quote and before an escape: merged with a template
// (the output stays in the charset) and with a catalog in UTF-8 (msgmerge
// converts), each proven; a msgmerge that leaves out one of them is refused.
TEST_F(MergeTest, LegacyDoubleByteCatalogsAreReadAsMsgmergeReadsThem)
{
    struct Case
    {
        const char* charset;
        const char *inside, *atEnd;
    };
    std::vector<Case> cases = {
        {"Big5", "\xA5\x5C\xAF\xE0", "\xB3\x5C"},              // 功能, 許
        {"Shift_JIS", "\x83\x5C\x83\x74\x83\x67", "\x95\x5C"}, // ソフト, 表
        {"GBK", "\xD4\x5C\x94\xE0", "\xD5\x5C"},               // 診斷, 誠
        {"GB18030", "\xD4\x5C\x94\xE0", "\xD5\x5C"},
        {"JOHAB", "\x89\x5C\x8A\x5C", "\x9D\x5C"}, // 겦굎, 렢
    };
    // The msgmerge.exe that comes with the program has no table for it.
    if (kUnix)
        cases.push_back({"BIG5-HKSCS", "\xA5\x5C\xAF\xE0", "\xB3\x5C"});
    const std::string ids[] = {"Inside", "At the end", "Escaped"};
    for (const Case& c : cases)
    {
        const std::string header = std::string("msgid \"\"\nmsgstr \"\"\n") +
                                   "\"Content-Type: text/plain; charset=%s\\n\"\n";
        auto catalog = [&](const std::string& charset, bool translated)
        {
            std::string text = header.substr(0, header.find("%s")) + charset +
                               header.substr(header.find("%s") + 2) + "\n";
            const std::string translations[] = {std::string(c.inside) + " ok", c.atEnd,
                                                std::string(c.atEnd) + "\\n"};
            for (int i = 0; i < 3; ++i)
                text += "msgid \"" + ids[i] + "\"\nmsgstr \"" +
                        (translated ? translations[i] : std::string()) + "\"\n\n";
            return text + "msgid \"New\"\nmsgstr \"\"\n";
        };
        WriteFile(dir / "old.po", catalog(c.charset, true));
        for (const char* newCharset : {"CHARSET", "UTF-8"})
        {
            SCOPED_TRACE(std::string(c.charset) + " with " + newCharset);
            WriteFile(dir / "new.po", catalog(newCharset, false));
            boxes.boxes.clear();
            Merge(dir / "old.po", dir / "new.po", dir / "out.po");
            ExpectFinished();
            EXPECT_NE(boxes.boxes[0].message.find(
                          "All 3 translations of the old catalog are in the output."),
                      wxString::npos)
                << boxes.boxes[0].message;

            boxes.boxes.clear();
            WriteFile(dir / "out.po", kPrecious);
            const auto fake = FakeMsgmerge::Dropping(dir, "At the end");
            Merge(dir / "old.po", dir / "new.po", dir / "out.po");
            ExpectRefusal("msgmerge left out");
            EXPECT_NE(boxes.boxes[0].message.find("    At the end"), wxString::npos);
            EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
        }
    }
}

// A merge that succeeds while msgmerge warns shows the warning with the
// report, and all of it under Details.
TEST_F(MergeTest, MsgmergesWarningsAreShownWithTheReport)
{
    WriteFile(dir / "old.po", "msgid \"\"\nmsgstr \"\"\n"
                              "\"Content-Type: text/plain; charset=CHARSET\\n\"\n\n"
                              "msgid \"Open\"\nmsgstr \"Offnen\"\n");
    WriteFile(dir / "new.po", "msgid \"\"\nmsgstr \"\"\n"
                              "\"Content-Type: text/plain; charset=CHARSET\\n\"\n\n"
                              "msgid \"Open\"\nmsgstr \"\"\n");
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    ExpectFinished();
    const wxString warning = "warning: Charset \"CHARSET\" is not a portable encoding name.";
    const wxString& message = boxes.boxes[0].message;
    EXPECT_NE(message.find("1 translation of the old catalog is in the output."), wxString::npos)
        << message;
    EXPECT_NE(message.find("\n\nmsgmerge said:\n"), wxString::npos) << message;
    EXPECT_NE(message.find(warning), wxString::npos) << message;
    EXPECT_EQ(message.find("done."), wxString::npos) << message;
    EXPECT_NE(boxes.boxes[0].details.find(warning), wxString::npos) << boxes.boxes[0].details;
}

// A catalog editor that saves the output while the merge runs, either way
// editors save (a new file renamed over it, or the file rewritten in place,
// here at the same size), keeps its save: the merge leaves the output as it
// is and says so.
TEST_F(MergeTest, AnOutputSavedByAnotherProgramDuringTheMergeIsLeftAsItIs)
{
    WriteInputs();
    const std::string go = dir / "go";
    const auto fake = FakeMsgmerge::WaitingFor(dir, go);
    const std::string saved = "translations Nobody must lose\n";
    ASSERT_EQ(saved.size(), kPrecious.size());
    for (const bool renamed : {true, false})
    {
        SCOPED_TRACE(renamed ? "renamed over the output" : "rewritten in place");
        boxes.boxes.clear();
        std::filesystem::remove(std::filesystem::u8path(go));
        WriteFile(dir / "out.po", kPrecious);
        // Fires once the merge has begun: nothing before it runs the events.
        wxTimer editor;
        editor.Bind(wxEVT_TIMER,
                    [&](wxTimerEvent&)
                    {
                        if (renamed)
                        {
                            WriteFile(dir / "out.po~", saved);
                            std::filesystem::rename(std::filesystem::u8path(dir / "out.po~"),
                                                    std::filesystem::u8path(dir / "out.po"));
                        }
                        else
                            WriteFile(dir / "out.po", saved);
                        WriteFile(go, "");
                    });
        editor.StartOnce(50);
        Merge(dir / "old.po", dir / "new.po", dir / "out.po");
        ExpectRefusal("The output file was changed by another program during the merge. It was "
                      "left as it is; merge again to include its changes.");
        EXPECT_EQ(ReadFile(dir / "out.po"), saved);
    }
}

// A new catalog that keeps few of the old catalog's translated messages
// (another product's template, say) would make most of them obsolete: the
// user is asked first. Cancel leaves the output, here the old catalog itself,
// as it was; "Merge anyway" merges. Fewer than ten, or half, go unasked.
TEST_F(MergeTest, ANewCatalogThatObsoletesMostTranslationsIsAskedAbout)
{
    struct Case
    {
        int translated, kept;
        const char* question;
    };
    const Case cases[] = {
        {20, 2,
         "Only 2 of the 20 translated messages of the old catalog are in the new catalog; 18 "
         "would become obsolete entries. Is the new catalog the right file?"},
        {12, 3, nullptr},
        {30, 15, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string header = "msgid \"\"\nmsgstr \"\"\n"
                                   "\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
        std::string oldPo = header, newPo = header;
        for (int i = 0; i < c.translated; ++i)
        {
            const std::string id = "\nmsgid \"Message " + std::to_string(i) + "\"\n";
            oldPo += id + "msgstr \"Nachricht " + std::to_string(i) + "\"\n";
            if (i < c.kept)
                newPo += id + "msgstr \"\"\n";
        }
        for (const int answer : {wxID_CANCEL, wxID_OK})
        {
            SCOPED_TRACE(std::to_string(c.kept) + " of " + std::to_string(c.translated) +
                         (answer == wxID_OK ? ", merged anyway" : ", cancelled"));
            boxes.boxes.clear();
            boxes.answer = answer;
            WriteFile(dir / "old.po", oldPo);
            WriteFile(dir / "new.po", newPo);
            Merge(dir / "old.po", dir / "new.po", dir / "old.po");
            ASSERT_FALSE(boxes.boxes.empty());
            const bool asked = c.question != nullptr;
            if (asked)
            {
                EXPECT_EQ(boxes.boxes[0].message, c.question);
                EXPECT_EQ(boxes.boxes[0].style,
                          wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxCENTRE | wxICON_WARNING);
            }
            if (asked && answer == wxID_CANCEL)
            {
                EXPECT_EQ(boxes.boxes.size(), 1u);
                EXPECT_EQ(ReadFile(dir / "old.po"), oldPo);
                continue;
            }
            EXPECT_EQ(boxes.boxes.size(), asked ? 2u : 1u);
            EXPECT_TRUE(boxes.boxes.back().message.StartsWith("Finished"))
                << boxes.boxes.back().message;
            EXPECT_NE(ReadFile(dir / "old.po")
                          .find("#~ msgid \"Message " + std::to_string(c.translated - 1) + "\""),
                      std::string::npos);
        }
    }
}

// Byte for byte the catalog GNU msgmerge writes on Linux, whatever the
// platform, and the box only once it is complete.
TEST_F(MergeTest, SmallCatalogMergesAsOnLinux)
{
    WriteInputs();
    std::string outAtBox;
    boxes.onShow = [&] { outAtBox = ReadFile(dir / "out.po"); };

    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectFinished("2 messages: 1 translated, 1 untranslated, 0 fuzzy. 2 obsolete entries kept.\n\n"
                   "Since the old catalog: 1 new message, 2 messages gone.\n"
                   "All 3 translations of the old catalog are in the output.");
    EXPECT_EQ(boxes.boxes[0].details, "New messages, to translate (1):\n    Save files\n\n"
                                      "Messages gone, kept as obsolete entries (2):\n"
                                      "    Save file\n    Gone away\n");
    EXPECT_EQ(outAtBox, kMerged);
    EXPECT_EQ(ReadFile(dir / "out.po"), kMerged);
    EXPECT_EQ(ReadFile(dir / "old.po"), kOldPo);
    EXPECT_EQ(ReadFile(dir / "new.po"), kNewPo);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.po", "old.po", "out.po"}));
}

TEST_F(MergeTest, LargeCatalogMergesAsMsgmergeDoes)
{
    const CatalogPair catalogs = WriteInputs(20000);
    WriteFile(dir / "out.po", kPrecious);

    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectFinished();
    EXPECT_TRUE(ReadFile(dir / "out.po") == ReferenceMerge(dir / "old.po", dir / "new.po"));
}

TEST_F(MergeTest, OutputOverAnInputStillMergesEverything)
{
    struct Case
    {
        const char* what;
        const char* outName;
        const char* otherInput;
        const char* otherContent;
    };
    for (const Case& c : {Case{"output = new", "new.po", "old.po", kOldPo},
                          Case{"output = old", "old.po", "new.po", kNewPo}})
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        WriteInputs();
        const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");

        Merge(dir / "old.po", dir / "new.po", dir / c.outName);

        ExpectFinished();
        EXPECT_EQ(ReadFile(dir / c.outName), expected);
        EXPECT_EQ(ReadFile(dir / c.otherInput), c.otherContent);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.po", "old.po"}));
    }
}

TEST_F(MergeTest, FailuresShowOneBoxSayingWhyAndLoseNothing)
{
    namespace fs = std::filesystem;
    // Makes the case's files; returns what must stay alive during the merge.
    using SetUp = std::function<std::shared_ptr<void>(const TempDir&)>;
    struct Case
    {
        const char* what;
        SetUp setUp;
        std::string oldName, newName, outName;
        std::string reason; // a part of what the box must say
    };
    auto searchOnly = [](const std::string& dir) -> SetUp
    {
        return [dir](const TempDir& d)
        {
            fs::create_directory(d / dir);
            return std::make_shared<ScopedEnv>("PATH", d / dir);
        };
    };
    const Case cases[] = {
        {"all fields empty", nullptr, "", "", "", "No output file is chosen."},
        {"missing input", nullptr, "missing.po", "new.po", "out.po",
         kTool + ": error while opening \"missing.po\" for reading: No such file or directory"},
        {"output directory missing", nullptr, "old.po", "new.po",
         std::string("nowhere") + kSep + "out.po",
         std::string("The output file \"nowhere") + kSep +
             "out.po\" could not be written: " + OnUnix("No such file or directory.")},
        {"output is a directory",
         [](const TempDir& d)
         {
             fs::create_directory(d / "out");
             return nullptr;
         },
         "old.po", "new.po", "out",
         "The output file \"out\" could not be written: " + OnUnix("Is a directory.")},
        {"msgmerge not on the search path", searchOnly("bin"), "old.po", "new.po", "out.po",
         "msgmerge could not be found."},
        {"invalid input",
         [](const TempDir& d)
         {
             WriteFile(d / "bad.po", "msgid \"x\"\nmsgstr\n");
             return nullptr;
         },
         "bad.po", "new.po", "out.po",
         "bad.po:3:1: syntax error\n" + kTool + ": found 1 fatal error"},
#ifndef __WINDOWS__ // what GNU msgmerge and Linux alone say or allow
        {"msgmerge without iconv, a catalog in another charset",
         [](const TempDir& d)
         {
             return std::make_shared<FakeMsgmerge>(
                 d,
                 "echo 'msgmerge: Cannot convert from \"ISO-8859-1\" to \"UTF-8\". msgmerge "
                 "relies on iconv(). This version was built without iconv().' >&2; exit 1",
                 true);
         },
         "old.po", "new.po", "out.po",
         "A catalog is written in the charset \"ISO-8859-1\", which this msgmerge cannot "
         "convert: it was built without charset conversion (iconv). Convert the catalog to UTF-8 "
         "first (for example with msgconv --to-code=UTF-8), or use a msgmerge.exe built with "
         "iconv support.\n\nmsgmerge: Cannot convert from \"ISO-8859-1\" to \"UTF-8\"."},
        {"new output in a read-only directory",
         [](const TempDir& d)
         {
             mkdir((d / "locked").c_str(), 0755);
             return std::make_shared<ReadOnly>(d / "locked");
         },
         "old.po", "new.po", "locked/out.po",
         "The output file \"locked/out.po\" could not be written: "},
        {"msgmerge killed by a signal",
         [](const TempDir& d) { return std::make_shared<FakeMsgmerge>(d, "kill -KILL $$", true); },
         "old.po", "new.po", "out.po", "msgmerge was stopped by signal 9 (Killed)."},
        {"msgmerge fails without a word",
         [](const TempDir& d) { return std::make_shared<FakeMsgmerge>(d, "exit 3", true); },
         "old.po", "new.po", "out.po", "msgmerge ended with exit status 3."},
        {"errors filling far more than a pipe holds",
         [](const TempDir& d)
         {
             std::string bad = kNewPo;
             for (int i = 0; i < 20000; ++i)
                 bad += "msgid \"m" + std::to_string(i) + "\"\nmsgstr\n\n";
             WriteFile(d / "bad.po", bad);
             return nullptr;
         },
         "bad.po", "new.po", "out.po",
         "syntax error\n(19988 more lines)\nmsgmerge: found 20000 fatal errors"},
        // Root may open it for writing; the kernel then refuses the data.
        {"output is a kernel's file", nullptr, "old.po", "new.po", "/proc/version",
         geteuid() == 0 ? "could not be written: Input/output error."
                        : "could not be written: Permission denied."},
#endif
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir d;
        wxSetWorkingDirectory(d.Path());
        boxes.boxes.clear();
        WriteFile(d / "old.po", kOldPo);
        WriteFile(d / "new.po", kNewPo);
        WriteFile(d / "out.po", kPrecious);
        {
            const std::shared_ptr<void> held = c.setUp ? c.setUp(d) : nullptr;
            const std::vector<std::string> before = d.Names();
            const bool outputExisted = Exists(d / c.outName);

            Merge(U(c.oldName), U(c.newName), U(c.outName));

            EXPECT_EQ(d.Names(), before);
            if (!outputExisted && !fs::path(c.outName).is_absolute())
            {
                EXPECT_FALSE(Exists(d / c.outName)) << "a failed merge made its output";
            }
        }
        ExpectOneFailure(U(c.reason));
        EXPECT_EQ(ReadFile(d / "old.po"), kOldPo);
        EXPECT_EQ(ReadFile(d / "new.po"), kNewPo);
        EXPECT_EQ(ReadFile(d / "out.po"), kPrecious);
        wxSetWorkingDirectory(dir.Path()); // so that d can be removed
    }
}

// A long merge must not freeze the window: while msgmerge runs the event
// loop keeps going, so the dialog is painted, and input is refused. Here
// msgmerge goes on only once the test's timer, which fires only in a running
// event loop, has seen the dialog disabled.
TEST_F(MergeTest, WindowsStayPaintedButDisabledWhileTheToolRuns)
{
    WriteInputs();
    const std::string go = dir / "go";
    const auto tool = FakeMsgmerge::WaitingFor(dir, go);

    ShowOnScreen(dlg);
    bool seenEnabled = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   seenEnabled = seenEnabled || dlg.IsEnabled();
                   if (!Exists(go))
                       WriteFile(go, "");
               });
    timer.Start(50);
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    timer.Stop();
    dlg.Hide();

    ExpectFinished();
    EXPECT_TRUE(Exists(go)) << "no event loop ran while the tool ran";
    EXPECT_FALSE(seenEnabled);
    EXPECT_TRUE(dlg.IsEnabled());
}

// A merge that takes a while shows how far it got; Cancel stops the tool at
// once and leaves every file as it was, with nothing to say.
TEST_F(MergeTest, ALongMergeShowsProgressAndCancelChangesNothing)
{
    WriteFile(dir / "old.po", kOldPo);
    WriteFile(dir / "out.po", kPrecious);
    const auto tool = FakeMsgmerge::Stalled(dir);
    const std::vector<std::string> before = dir.Names();
    const std::string newCatalog = ReadFile(dir / "new.po");

    ShowOnScreen(dlg);
    wxStopWatch clock;
    long shownAt = -1;
    int range = 0, value = 0;
    wxString said;
    ProgressWatch watch(
        [&](const ProgressShown& shown)
        {
            if (shownAt < 0)
                shownAt = clock.Time();
            range = shown.range, value = shown.value, said = shown.said;
            // Once the bar has moved, as the user would: the stalled
            // tool's half (a bar that pulses while msgmerge reads may
            // move too, where the toolkit only emulates pulsing).
            if (value == 50)
                PressButton(shown.cancel);
        });
    Merge(dir / "old.po", dir / "new.po", dir / "out.po");
    watch.Stop();
    const long ended = clock.Time();
    dlg.Hide();

    EXPECT_GE(shownAt, 400);
    EXPECT_EQ(range, 100) << "the new catalog's messages";
    EXPECT_EQ(value, 50) << "those merged when it stalled";
    EXPECT_EQ(said, "Merging the translations into out.po...") << "names the output";
    EXPECT_LT(ended, 10000) << "Cancel did not stop the tool";
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
    EXPECT_EQ(ReadFile(dir / "old.po"), kOldPo);
    EXPECT_EQ(ReadFile(dir / "new.po"), newCatalog);
#ifndef __WINDOWS__
    const pid_t pid = std::stoi(ReadFile(dir / "bin/msgmerge.pid"));
    EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "the tool is still there";
#endif
}
