// Starts wxWidgets without a main loop, so that tests can create real windows
// and run their modal loops, then runs the tests.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace
{
// An assert dialog would hang a headless run: fail the current test instead.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wxASSERT in " << func.utf8_str() << ": " << cond.utf8_str() << " " << msg.utf8_str();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    wxSetAssertHandler(FailOnAssert);

    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
