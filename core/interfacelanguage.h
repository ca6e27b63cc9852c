#pragma once

// The interface language as the settings file keeps it, and the English
// translation built into the programs. Qt Core only: tessary-mcp speaks to a
// client in the language the tray program shows, so the labels it names are
// the ones on the user's screen.

#include <QString>

class QCoreApplication;

namespace tessary::interfacelanguage {

// The entry of "config.ini" and the value that means English; anything else
// is the source language, Chinese.
inline constexpr char kKey[] = "ui/language";
inline constexpr char kEnglish[] = "en_US";
// The compiled English texts, a resource of tessary_resources.
inline constexpr char kEnglishTranslation[] = ":/i18n/tessary_en_US";

// Whether the settings file in the data folder asks for English (read as it
// is now; no file or no entry is Chinese).
bool storedIsEnglish();

// Installs the English texts into the application when the settings file
// asks for English; false when it does not or they cannot be loaded.
bool followStored(QCoreApplication* app);

}  // namespace tessary::interfacelanguage
