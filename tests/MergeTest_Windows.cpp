// Merging on Windows: what the command line, hard links, files held open by
// other programs, the names of devices and a file's attributes and security
// bring.

#include "MergeFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <windows.h>

#include <sddl.h>

namespace
{
namespace fs = std::filesystem;

// Files named in UTF-8, in any script: the narrow file functions would take
// the name in the system's code page.
void WriteU8(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::u8path(path).parent_path());
    std::ofstream(fs::u8path(path), std::ios::binary) << bytes;
}

std::string ReadU8(const std::string& path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Łódź and Windows' "best fit" for it in the code page 1252.
const char* const kLodz = "\xC5\x81\xC3\xB3"
                          "d\xC5\xBA";
} // namespace

// The command line Windows hands to msgmerge.exe must split back into the
// very arguments, whatever the paths hold: the stand-in echoes them. The old
// catalog is a real one without translations, so that the echo, no catalog,
// loses none; the odd paths are the new catalog's, which is only passed on.
TEST_F(MergeTest, ArgumentsReachTheToolWholeWhateverTheyHold)
{
    const char* const paths[] = {
        "C:\\Old Files\\de alt.po",
        "D:\\new catalog.po",
        "say \"hi\".po",
        "\"quoted\"\\\".po",
        "%PATH% 100% ^x.po",
        "!var! ^^.po",
        "a&b|c<d>e.po",
        "(f) & g.po",
        "\xC3\x9C"
        "bersetzung \xC3\xB1.po",
        "\xE6\x97\xA5\xE6\x9C\xAC.po",
        "C:\\dir with space\\",
        "C:\\trailing\\\\",
        "-o.po",
        "--help",
    };
    WriteFile(dir / "old.po", "msgid \"\"\nmsgstr \"\"\n");
    const auto tool = FakeMsgmerge::Standin("QUILLMERE_STANDIN_ECHO", "1");
    for (const char* path : paths)
    {
        SCOPED_TRACE(path);
        boxes.boxes.clear();

        Merge(dir / "old.po", U(path), dir / "out.po");

        ExpectFinished();
        std::vector<std::string> received;
        std::istringstream lines(ReadFile(dir / "out.po"));
        for (std::string line; std::getline(lines, line);)
            received.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
        EXPECT_EQ(received,
                  (std::vector<std::string>{"--no-fuzzy-matching", "--", dir / "old.po", path}));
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
// virus scanner) can be neither replaced nor written: the merge fails saying
// so (not "Access denied", which sends the user checking permissions), and
// the output stays as it was.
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

        ExpectOneFailure("The output file \"" + U(dir / "out.po") +
                         "\" could not be written: another program is using it");
        EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
        EXPECT_EQ(dir.Names(), before);
        std::filesystem::remove(dir / "backup.po");
    }
}

// Folders named in the language's own script reach GNU msgmerge.exe exactly:
// the merge is of the chosen catalogs, not of the look-alike "Lodz" folder
// that the system's code page would make of "Łódź".
TEST_F(MergeTest, PathsInAnyScriptReachMsgmergeExactly)
{
    WriteInputs();
    WriteU8(dir / "Lodz/old.po", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; "
                                 "charset=UTF-8\\n\"\n\nmsgid \"Open\"\nmsgstr \"Ouvrir\"\n");
    const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");
    for (const std::string folder :
         {std::string(kLodz), std::string("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"),
          std::string("\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"),
          std::string("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC")})
    {
        SCOPED_TRACE(folder);
        boxes.boxes.clear();
        WriteU8(dir / (folder + "/old.po"), kOldPo);
        WriteU8(dir / (folder + "/new.po"), kNewPo);

        Merge(U(dir / (folder + "/old.po")), U(dir / (folder + "/new.po")),
              U(dir / (folder + "/out.po")));

        ExpectFinished();
        EXPECT_EQ(ReadU8(dir / (folder + "/out.po")), expected);
    }
}

// A msgmerge.exe that reads its command line in the system's code page (one
// without the UTF-8 manifest of the one that comes with the program) gets
// each path exactly or not at all: one the code page lacks letters for by
// its short name, which names the same file, and without one, it is refused
// before merging. Never the look-alike that Windows would pass instead.
TEST_F(MergeTest, AToolReadingTheCodePageGetsTheFileOrNothing)
{
    const auto tool = FakeMsgmerge::Standin("QUILLMERE_STANDIN_ECHO", "1", "-ansi");
    // Catalogs without translations: what the stand-in writes (its
    // arguments) then loses none.
    const std::string oldPath = dir / (std::string(kLodz) + "/old.po");
    WriteU8(oldPath, kNewPo);
    WriteU8(dir / "Lodz/old.po", kNewPo);

    Merge(U(oldPath), "new.po", dir / "out.po");

    ExpectFinished();
    std::istringstream lines(ReadFile(dir / "out.po"));
    std::vector<std::string> received;
    for (std::string line; std::getline(lines, line);)
        received.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
    ASSERT_EQ(received.size(), 4u);
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(fs::u8path(received[2]), fs::u8path(oldPath), error))
        << received[2] << " is not " << oldPath;

    // Without a short name (no such file yet) nothing names it.
    boxes.boxes.clear();
    WriteFile(dir / "out.po", kPrecious);
    const std::string missing = dir / (std::string(kLodz) + "/missing.po");
    Merge(U(missing), "new.po", dir / "out.po");
    ExpectOneFailure("it cannot read the path \"" + U(missing) + "\"");
    EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
}

// With GNU msgmerge.exe on the PATH only, another msgmerge.exe in the
// current folder (a Downloads folder, a shortcut's "Start in") is never run.
TEST_F(MergeTest, AMsgmergeInTheCurrentFolderIsNeverRun)
{
    WriteInputs();
    wxString standin;
    ASSERT_TRUE(wxGetEnv("QUILLMERE_STANDIN_DIR", &standin));
    ASSERT_TRUE(wxCopyFile(standin + "\\msgmerge.exe", U(dir / "msgmerge.exe")));
    const ScopedEnv echo("QUILLMERE_STANDIN_ECHO", "1");

    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectFinished();
    EXPECT_EQ(ReadFile(dir / "out.po"), ReferenceMerge(dir / "old.po", dir / "new.po"));
}

// Windows takes a name such as nul.po for a device, in any folder: the
// catalog written there would be gone. Such an output is refused before the
// merge, saying why, and a name merely like one is merged.
TEST_F(MergeTest, AnOutputNamedAfterADeviceIsRefused)
{
    WriteInputs();
    const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");
    struct Case
    {
        const char* name;
        const char* device; // nullptr: a file's name
    };
    const Case cases[] = {
        {"nul.po", "NUL"},      {"AUX.po", "AUX"},         {"con", "CON"},
        {"Prn.po.bak", "PRN"},  {"com1.po", "COM1"},       {"LPT9.txt", "LPT9"},
        {"nul .po", "NUL"},     {"aux.", "AUX"},           {"com\xC2\xB2.po", "COM\xC2\xB2"},
        {"null.po", nullptr},   {"com0.po", nullptr},      {"lpt10.po", nullptr},
        {"nul-de.po", nullptr}, {"auxiliary.po", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        const std::vector<std::string> before = dir.Names();

        Merge(dir / "old.po", dir / "new.po", U(dir / c.name));

        if (c.device)
        {
            ExpectOneFailure("The output file \"" + U(dir / c.name) +
                             "\" could not be written: Windows reserves the name \"" + U(c.device) +
                             "\" for a device, whatever its extension; choose another name.");
            EXPECT_EQ(dir.Names(), before);
        }
        else
        {
            ExpectFinished();
            EXPECT_EQ(ReadU8(dir / c.name), expected);
            std::filesystem::remove(fs::u8path(dir / c.name));
        }
    }
}

namespace
{
// A file's owner, group and access rules, as text.
std::string SecurityText(const std::string& path)
{
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityW(U(path).wc_str(), parts, nullptr, 0, &size);
    std::vector<char> descriptor(size);
    wchar_t* text = nullptr;
    if (size == 0 || !GetFileSecurityW(U(path).wc_str(), parts, descriptor.data(), size, &size) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                              parts, &text, nullptr))
        return "unreadable";
    const std::string result = wxString(text).utf8_string();
    LocalFree(text);
    return result;
}

// This user's security identifier, as text.
std::wstring UserSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    char buffer[256];
    DWORD size = 0;
    wchar_t* text = nullptr;
    std::wstring sid;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
        sid = text;
    LocalFree(text);
    CloseHandle(token);
    return sid;
}

// Sets the file's access rules from their text.
bool SetAccessRules(const std::string& path, const std::wstring& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    const bool set = SetFileSecurityW(U(path).wc_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set;
}
} // namespace

// The output replaced by the merged catalog keeps what it had, as
// ReplaceFileW keeps it: its attributes (a hidden or system file stays one)
// and its security descriptor. (Wine keeps no other attribute, and makes a
// file's access rules from its Unix permissions and its owner from its Unix
// owner.)
TEST_F(MergeTest, AReplacedOutputKeepsItsAttributesAndSecurity)
{
    WriteInputs();
    const std::string expected = ReferenceMerge(dir / "old.po", dir / "new.po");
    const std::string out = dir / "out.po";
    struct Case
    {
        const char* what;
        DWORD attributes;
        std::wstring accessRules; // empty: as the folder gives them
    };
    const Case cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN, L""},
        {"system", FILE_ATTRIBUTE_SYSTEM, L""},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, L""},
        // Only its owner may read and write it.
        {"access for this user only", 0, L"D:P(A;;FA;;;" + UserSid() + L")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        WriteFile(out, kPrecious);
        // As a file that changed since the last backup has it.
        ASSERT_TRUE(SetFileAttributesW(U(out).wc_str(), c.attributes | FILE_ATTRIBUTE_ARCHIVE));
        if (!c.accessRules.empty())
            ASSERT_TRUE(SetAccessRules(out, c.accessRules));
        const DWORD attributes = GetFileAttributesW(U(out).wc_str());
        ASSERT_EQ(attributes & c.attributes, c.attributes) << "the file system keeps them";
        const std::string security = SecurityText(out);

        Merge(dir / "old.po", dir / "new.po", out);

        ExpectFinished();
        EXPECT_EQ(ReadFile(out), expected);
        EXPECT_EQ(GetFileAttributesW(U(out).wc_str()), attributes);
        EXPECT_EQ(SecurityText(out), security);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.po", "old.po", "out.po"}));
        SetFileAttributesW(U(out).wc_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove(out);
    }
}

// A catalog another program holds open without sharing it (an editor, a
// virus scanner) is reported as in use, as an output held open is, not in
// msgmerge's words ("Permission denied", which sends the user checking
// permissions); nothing changes.
TEST_F(MergeTest, ACatalogHeldOpenByAnotherProgramIsReportedAsInUse)
{
    WriteInputs();
    for (const char* held : {"old.po", "new.po"})
    {
        SCOPED_TRACE(held);
        boxes.boxes.clear();
        WriteFile(dir / "out.po", kPrecious);
        const HANDLE file = CreateFileW(U(dir / held).wc_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);

        Merge(dir / "old.po", dir / "new.po", dir / "out.po");
        CloseHandle(file);

        ExpectOneFailure("The catalog \"" + U(dir / held) +
                         "\" could not be read: another program is using it (close it there, "
                         "then merge again).");
        EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
        EXPECT_EQ(ReadFile(dir / "old.po"), kOldPo);
        EXPECT_EQ(ReadFile(dir / "new.po"), kNewPo);
    }
}

// A msgmerge.exe ended from outside (as a task manager ends a program) may
// leave the exit status 0 behind: the catalog it wrote is cut short and
// must not replace the output.
TEST_F(MergeTest, AMsgmergeEndedFromOutsideWithStatusZeroChangesNothing)
{
    WriteInputs(200);
    WriteFile(dir / "out.po", kPrecious);
    const std::vector<std::string> before = dir.Names();
    const auto tool = FakeMsgmerge::Standin("QUILLMERE_STANDIN_CUT_SHORT", "1");

    Merge(dir / "old.po", dir / "new.po", dir / "out.po");

    ExpectRefusal("msgmerge reported success, but the merged catalog it wrote ends before the "
                  "catalog does");
    EXPECT_EQ(ReadFile(dir / "out.po"), kPrecious);
    EXPECT_EQ(dir.Names(), before);
}
