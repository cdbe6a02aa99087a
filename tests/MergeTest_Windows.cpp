// Merging on Windows: what the command line, hard links and files held open
// by other programs bring.

#include "MergeFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <windows.h>

// The command line Windows hands to msgmerge.exe must split back into the
// very arguments, whatever the paths hold: the stand-in echoes them.
TEST_F(MergeTest, ArgumentsReachTheToolWholeWhateverTheyHold)
{
    const char* const cases[][2] = {
        {"C:\\Old Files\\de alt.po", "D:\\new catalog.po"},
        {"say \"hi\".po", "\"quoted\"\\\".po"},
        {"%PATH% 100% ^x.po", "!var! ^^.po"},
        {"a&b|c<d>e.po", "(f) & g.po"},
        {"\xC3\x9C"
         "bersetzung \xC3\xB1.po",
         "\xE6\x97\xA5\xE6\x9C\xAC.po"},
        {"C:\\dir with space\\", "C:\\trailing\\\\"},
        {"-o.po", "--help"},
    };
    const auto tool = FakeMsgmerge::Standin("QUILLMERE_STANDIN_ECHO", "1");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        boxes.boxes.clear();

        Merge(U(c[0]), U(c[1]), dir / "out.po");

        ExpectFinished();
        std::vector<std::string> received;
        std::istringstream lines(ReadFile(dir / "out.po"));
        for (std::string line; std::getline(lines, line);)
            received.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
        EXPECT_EQ(received, (std::vector<std::string>{"--no-fuzzy-matching", "--", c[0], c[1]}));
    }
}

// A second hard link to the output sees the merge: the file is written in
// place, not replaced (which would leave the other name with the old text).
TEST_F(MergeTest, OutputWithASecondHardLinkIsWrittenInPlace)
{
    WriteInputs();
    WriteFile(dir / "out.po", kPrecious);
    std::filesystem::create_hard_link(dir / "out.po", dir / "backup.po");
    const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");

    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectFinished();
    EXPECT_EQ(ReadFile(dir / "out.po"), expected);
    EXPECT_EQ(ReadFile(dir / "backup.po"), expected);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"backup.po", "new.po", "old.po", "out.po"}));
}

// An output another program holds open without sharing it (an editor, a
// virus scanner) can be neither replaced nor written: the merge fails with
// the system's reason, and the output stays as it was.
TEST_F(MergeTest, OutputHeldOpenByAnotherProgramIsReportedAndKept)
{
    WriteInputs();
    for (const bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "written in place" : "replaced");
        boxes.boxes.clear();
        WriteFile(dir / "out.po", kPrecious);
        if (inPlace)
            std::filesystem::create_hard_link(dir / "out.po", dir / "backup.po");
        const std::vector<std::string> before = dir.Names();
        const HANDLE held = CreateFileW(U(dir / "out.po").wc_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        Merge(dir / "old.po", dir / "new.po", dir / "out.po");
        CloseHandle(held);

        ExpectOneFailure("The output file \"" + U(dir / "out.po") + "\" could not be written: ");
        EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
        EXPECT_EQ(dir.Names(), before);
        std::filesystem::remove(dir / "backup.po");
    }
}
