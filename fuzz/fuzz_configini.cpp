// "config.ini" as the user (or anything else) may have left it: the settings
// store loads it, normalises every value, migrates old keys and writes back
// what it changed. What it wrote must load again to the same values: a
// second start may not see other settings than the first.

#include "core/configmanager.h"
#include "fuzz/fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace tessary;

namespace {

struct Snapshot {
    QList<QVariant> values;
    QList<AiProfile> profiles;
    QString active;
};

Snapshot loadOnce()
{
    ConfigManager config;
    config.load();
    Snapshot s;
    for (int i = 0; i < ConfigManager::keyCount(); ++i)
        s.values.append(config.valueOf(ConfigManager::Key(i)));
    s.profiles = config.aiProfiles();
    s.active = config.activeAiProfileId();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    fuzz::makeApplication();
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder + QLatin1Char('/') + name);
    fuzz::writeFile(folder + QStringLiteral("/config.ini"), fuzz::bytes(data, size));
    const Snapshot first = loadOnce();
    const Snapshot second = loadOnce();
    for (int i = 0; i < first.values.size(); ++i) {
        if (first.values.at(i) != second.values.at(i)) {
            std::fprintf(stderr, "key %s: %s then %s\n",
                         qPrintable(ConfigManager::keyName(ConfigManager::Key(i))),
                         qPrintable(first.values.at(i).toString()), qPrintable(second.values.at(i).toString()));
            fuzz::fail("a setting read differently the second time");
        }
    }
    TESSARY_FUZZ_CHECK(first.profiles == second.profiles);
    TESSARY_FUZZ_CHECK(first.active == second.active);
    return 0;
}
