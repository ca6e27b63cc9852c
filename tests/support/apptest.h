#pragma once

// For tests that need the program's services: its application object made
// and set up as the program makes it, with the history store open.

#include "core/application.h"
#include "history/storageservice.h"

#include <memory>

namespace tessary::test {

// Makes `app` from the test's own argc and argv (they must outlive it);
// false when the history store did not open.
inline bool startApplication(std::unique_ptr<Application>& app, int& argc, char** argv)
{
    app = std::make_unique<Application>(argc, argv);
    app->initialize();
    StorageService::instance().initialize();
    return StorageService::instance().isReady();
}

// The language a test starts the program in: TESSARY_TEST_START_LANGUAGE,
// else Chinese.
inline QString startLanguage()
{
    const QString lang = qEnvironmentVariable("TESSARY_TEST_START_LANGUAGE");
    return lang.isEmpty() ? QStringLiteral("zh_CN") : lang;
}

}  // namespace tessary::test
