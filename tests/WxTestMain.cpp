// Starts wxWidgets without a main loop, so that tests can create real windows
// and run their modal loops, then runs the tests. Each test gets a directory
// of its own to stand for the executable's directory (where the dialog keeps
// its settings file) and an empty XDG configuration directory.

#include "TestSupport.h"
#include "WindowSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
std::unique_ptr<TempDir> g_appDir, g_userConfigDir;

class TestPaths : public wxStandardPaths
{
public:
    wxString GetExecutablePath() const override
    {
        return wxString::FromUTF8(TestAppDir() + "/Quillmere");
    }
    wxString GetDataDir() const override { return wxString::FromUTF8(TestAppDir()); }
    wxString GetUserConfigDir() const override { return wxString::FromUTF8(TestUserConfigDir()); }
};

class TestTraits : public wxGUIAppTraits
{
public:
    wxStandardPaths& GetStandardPaths() override
    {
        static TestPaths paths;
        return paths;
    }
};

class TestApp : public wxApp
{
public:
    wxAppTraits* CreateTraits() override { return new TestTraits; }
    wxLayoutDirection GetLayoutDirection() const override { return AppLayoutDirection(); }
};

// Errors go to the list the tests check; a message box would block the run.
class RecordingLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            LoggedErrors().push_back(msg);
    }
};

class PerTestSetting : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override
    {
        g_appDir = std::make_unique<TempDir>();
        g_userConfigDir = std::make_unique<TempDir>();
        std::filesystem::create_directory(TestXdgDir());
        wxSetEnv("XDG_CONFIG_DIRS", wxString::FromUTF8(TestXdgDir()));
        wxSetEnv("XDG_CONFIG_HOME", wxString::FromUTF8(TestUserConfigDir()));
        LoggedErrors().clear();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        g_appDir.reset();
        g_userConfigDir.reset();
    }
};
} // namespace

const std::string& TestAppDir()
{
    return g_appDir->Path();
}

const std::string& TestUserConfigDir()
{
    return g_userConfigDir->Path();
}

std::string TestXdgDir()
{
    return TestAppDir() + "/xdg";
}

std::vector<wxString>& LoggedErrors()
{
    static std::vector<wxString> errors;
    return errors;
}

int main(int argc, char** argv)
{
    // A test that kills the process must not take what was printed with it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new PerTestSetting);

    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    wxSetAssertHandler(FailOnAssert);
    delete wxLog::SetActiveTarget(new RecordingLog);

    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
