/*
 * Builds in memory a translated old catalog and an untranslated new one from the same numbered
 * messages, so equal counts give equal text.
 */
#include "Catalogs.h"

#include <sstream>

CatalogPair GenerateCatalogs(int messages)
{
    const std::string header = "msgid \"\"\nmsgstr \"\"\n"
                               "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    std::ostringstream oldPo, newPo;
    oldPo << header;
    newPo << header;
    for (int i = 0; i < messages; ++i)
    {
        const std::string id = "Message number " + std::to_string(i) + " of the user interface";
        oldPo << "#: src/ui" << i % 97 << ".cpp:" << i << "\nmsgid \"" << id
              << "\"\nmsgstr \"Übersetzung Nummer " << i << "\"\n\n";
        if (i % 10 == 3)
            continue; // dropped from the new catalog: becomes obsolete
        // Of messages 0 to 9 the new catalog holds nine: 3 is gone, 7 has another msgid, and eight
        // match exactly.
        const std::string newId = i % 10 == 7 ? id + " (changed)" : id;
        newPo << "#: src/ui" << i % 97 << ".cpp:" << i + 1 << "\nmsgid \"" << newId
              << "\"\nmsgstr \"\"\n\n";
    }
    return {oldPo.str(), newPo.str()};
}
