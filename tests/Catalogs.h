#ifndef CATALOGS_H
#define CATALOGS_H

#include <string>

// A pair of catalogs of about 'messages' messages: the new one keeps most
// messages, changes some and adds others; the old one has them translated.
struct CatalogPair
{
    std::string oldCatalog, newCatalog;
};
CatalogPair GenerateCatalogs(int messages);

#endif
