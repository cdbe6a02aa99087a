#ifndef QUILLMERE_APP_H
#define QUILLMERE_APP_H

#include <wx/app.h>

// The application object exists only to run the merge dialog once and end.
class CQuillmereApp : public wxApp
{
public:
    virtual ~CQuillmereApp();
    virtual bool OnInit() override;
    // Asked by the framework as it makes each window: mirrored for a
    // language written right to left, as the program's texts are (GTK
    // mirrors by itself; Windows needs telling).
    wxLayoutDirection GetLayoutDirection() const override;

private:
    // The texts' direction, found once their language is chosen: finding it
    // looks through the catalogs' folders.
    wxLayoutDirection m_layoutDirection = wxLayout_Default;
};

DECLARE_APP(CQuillmereApp)

#endif
