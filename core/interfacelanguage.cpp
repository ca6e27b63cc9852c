/*
 * Reads the language choice from the settings file and, when it is English, loads and installs the
 * matching translator.
 */
#include "core/interfacelanguage.h"

#include "core/datafolder.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTranslator>

namespace tessary::interfacelanguage {

bool storedIsEnglish()
{
    const QSettings ini(datafolder::path() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    return ini.value(QLatin1String(kKey)).toString() == QLatin1String(kEnglish);
}

bool followStored(QCoreApplication* app)
{
    if (!app || !storedIsEnglish())
        return false;
    // The application owns the translator, which must outlive every text lookup; one that fails to
    // load is deleted at once.
    auto* english = new QTranslator(app);
    if (!english->load(QLatin1String(kEnglishTranslation))) {
        delete english;
        return false;
    }
    return QCoreApplication::installTranslator(english);
}

}  // namespace tessary::interfacelanguage
