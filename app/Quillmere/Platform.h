#ifndef PLATFORM_H
#define PLATFORM_H

#include <wx/defs.h>

// The separator the program writes between directories and names, and splits
// paths on. Nothing else about paths is normalised.
#ifdef __WINDOWS__
constexpr wxChar kPathSeparator = '\\';
#else
constexpr wxChar kPathSeparator = '/';
#endif

#endif
