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
} // namespace

// The object hands itself to the window, which deletes it.
void SetAccessibleName(wxWindow* window, const wxString& name)
{
    new NamedAccessible(window, name);
}
