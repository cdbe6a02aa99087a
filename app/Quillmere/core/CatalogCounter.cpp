// What a catalog holds, counted from its entries as the reader gives them.

#include "CatalogCounter.h"

#include <wx/intl.h>
#include <wx/numformatter.h>

wxString Number(size_t n)
{
    return wxNumberFormatter::ToString(static_cast<long>(n));
}

void CatalogCounts::Add(const CatalogEntry& entry)
{
    if (entry.obsolete)
        obsolete += entry.HasTranslation();
    else if (!entry.IsHeader())
    {
        ++messages;
        if (!entry.HasTranslation())
            ++untranslated;
        else if (entry.fuzzy)
            ++fuzzy;
        else
            ++translated;
    }
}

wxString CatalogCounts::Summary() const
{
    // TRANSLATORS: the three parts of the line after "Finished", as in "2,247
    // messages: 1,412 translated, 835 untranslated, 0 fuzzy. 412 obsolete
    // entries kept."; each %s is a number.
    return wxString::Format(wxPLURAL("%s message:", "%s messages:", messages), Number(messages)) +
           " " +
           wxString::Format(_("%s translated, %s untranslated, %s fuzzy."), Number(translated),
                            Number(untranslated), Number(fuzzy)) +
           " " +
           wxString::Format(
               wxPLURAL("%s obsolete entry kept.", "%s obsolete entries kept.", obsolete),
               Number(obsolete));
}
