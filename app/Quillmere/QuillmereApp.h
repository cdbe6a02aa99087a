#ifndef QUILLMERE_APP_H
#define QUILLMERE_APP_H

#include <wx/app.h>

// The application object exists only to run the merge dialog once and end.
class CQuillmereApp : public wxApp
{
public:
    virtual ~CQuillmereApp();
    virtual bool OnInit() override;
};

DECLARE_APP(CQuillmereApp)

#endif
