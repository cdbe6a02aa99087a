#include "Display.h"

wxString DisplayProblem()
{
    return wxString();
}
