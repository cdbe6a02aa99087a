#ifndef WINDOW_SUPPORT_H
#define WINDOW_SUPPORT_H

// What the tests of windows share: waiting for what the display shows,
// pressing as the user presses, and the boxes the program shows.

#include "TestSupport.h"

#include <wx/localedefs.h>
#include <wx/modalhook.h>

#include <functional>

class wxButton;
class wxDialog;
class wxTopLevelWindow;
class wxWindow;

// Runs the event loop until 'done' holds, as a user waits for what the screen
// shows, and says whether it came; a failure of the test, naming 'what', if it
// did not within half a minute.
bool WaitUntil(const std::function<bool()>& done, const char* what);

// Shows the window and waits until the display has painted it.
void ShowOnScreen(wxTopLevelWindow& window);

// What the window system does when the user clicks a button or the close box,
// or presses Return in a window that has the focus.
void PressButton(wxButton* button);
void PressCloseBox(wxDialog* dialog);
void PressReturnIn(wxWindow* window);

// The direction the test application gives its windows, as the program's
// gives the direction of its texts' language; for the life of the object.
class ScopedLayoutDirection
{
public:
    explicit ScopedLayoutDirection(wxLayoutDirection direction);
    ~ScopedLayoutDirection();
};
wxLayoutDirection AppLayoutDirection();

// Whether the window system lays the window out right to left.
bool Mirrored(wxWindow* window);

// The text a screen reader reads out as the box comes up, if it is an alert;
// nothing for a window of another role.
wxString Announced(wxWindow* box);

// Records every message box instead of showing it, and answers OK.
class BoxRecorder : public wxModalDialogHook
{
public:
    struct Box
    {
        wxString message, caption;
        long style;
        wxString details; // folded under the box's text
    };

    BoxRecorder() { Register(); }
    ~BoxRecorder() override { Unregister(); }

    std::vector<Box> boxes;
    std::function<void()> onShow; // runs while the box would be on screen
    int answer = wxID_OK;         // the button pressed

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

#endif
