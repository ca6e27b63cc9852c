// A stand-in for the program in the secret-store tests: starts the way the
// program does (names, data folder, log, settings) and stores the secret given
// in TESSARY_TEST_SECRET as all three credentials, so the test can look at
// what lands on disk, with or without a keyring on the bus.
#include "core/configmanager.h"
#include "core/identity.h"
#include "core/logging.h"
#include "core/application.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tessary::identity::applyNames();
    QDir().mkpath(tessary::Application::dataPath());
    tessary::initLogger();
    auto& config = tessary::ConfigManager::instance();
    config.load();
    const QString secret = qEnvironmentVariable("TESSARY_TEST_SECRET");
    config.setAiProfileKey(QStringLiteral("writer-profile"), secret);
    config.setS3SecretKey(secret);
    config.setNetworkProxyPassword(secret);
    // Read back: the answer goes to the exit code only, never to any output.
    const bool ok = config.aiProfileKey(QStringLiteral("writer-profile")) == secret
                    && config.s3SecretKey() == secret && config.networkProxyPassword() == secret;
    return ok ? 0 : 3;
}
