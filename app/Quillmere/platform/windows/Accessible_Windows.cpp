#include "Accessible.h"

#include <wx/access.h>
#include <wx/window.h>

namespace
{
// The control as Windows describes it, with a name of our choosing.
class NamedAccessible : public wxWindowAccessible
{
public:
    NamedAccessible(wxWindow* window, const wxString& name)
        : wxWindowAccessible(window), m_name(name)
    {
    }

    wxAccStatus GetName(int childId, wxString* name) override
    {
        if (childId != wxACC_SELF)
            return wxWindowAccessible::GetName(childId, name);
        *name = m_name;
        return wxACC_OK;
    }

private:
    wxString m_name;
};

// The box as Windows describes it, but an alert, with its text as the
// description.
class AlertAccessible : public wxWindowAccessible
{
public:
    AlertAccessible(wxWindow* window, const wxString& text)
        : wxWindowAccessible(window), m_text(text)
    {
    }

    wxAccStatus GetRole(int childId, wxAccRole* role) override
    {
        if (childId != wxACC_SELF)
            return wxWindowAccessible::GetRole(childId, role);
        *role = wxROLE_SYSTEM_ALERT;
        return wxACC_OK;
    }

    wxAccStatus GetDescription(int childId, wxString* description) override
    {
        if (childId != wxACC_SELF)
            return wxWindowAccessible::GetDescription(childId, description);
        *description = m_text;
        return wxACC_OK;
    }

private:
    wxString m_text;
};
} // namespace

// Each object hands itself to the window, which deletes it, and the one it
// had before.
void SetAccessibleName(wxWindow* window, const wxString& name)
{
    new NamedAccessible(window, name);
}

void SetAlertRole(wxWindow* box, const wxString& text)
{
    new AlertAccessible(box, text);
}

// The framework's OK button on Windows has no letter of its own.
void DropMnemonic(wxWindow*) {}
