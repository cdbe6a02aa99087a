#ifndef TRANSLATIONS_H
#define TRANSLATIONS_H

#include <wx/intl.h>

// Makes the program's texts, and the framework's own (standard buttons, its
// messages), speak the user's language where there is a catalog for it:
// the language the environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG) on Linux, the user's interface language on Windows. Without one the
// program reads in English, its source language.
void UseUserLanguage();

// Right to left where the program's texts are in a language written so
// (Arabic); otherwise the platform's default.
wxLayoutDirection TextsLayoutDirection();

#endif
