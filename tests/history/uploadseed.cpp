// Seeds the upload settings of a fresh data folder the way the settings page
// will: every value through the program's own setters, the secret sealed by
// ConfigManager::setS3SecretKey. Used by the end-to-end upload test.
//   tst_uploadseed key=value...   (endpoint bucket region prefix access
//   secret publicBase pathStyle https enabled format jpgQuality)
// The secret is read from TESSARY_TEST_SECRET when not given.
#include "core/application.h"
#include "core/configmanager.h"
#include "core/identity.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tessary::identity::applyNames();
    QDir().mkpath(tessary::Application::dataPath());
    tessary::initLogger();
    auto& c = tessary::ConfigManager::instance();
    c.load();
    QString secret = qEnvironmentVariable("TESSARY_TEST_SECRET");
    bool ok = true;
    for (const QString& arg : app.arguments().mid(1)) {
        const QString key = arg.section(QLatin1Char('='), 0, 0);
        const QString value = arg.section(QLatin1Char('='), 1);
        const bool on = value == QLatin1String("1") || value == QLatin1String("true");
        if (key == QLatin1String("endpoint"))
            ok &= c.setS3Endpoint(value);
        else if (key == QLatin1String("bucket"))
            ok &= c.setS3Bucket(value);
        else if (key == QLatin1String("region"))
            ok &= c.setS3Region(value);
        else if (key == QLatin1String("prefix"))
            ok &= c.setS3Prefix(value);
        else if (key == QLatin1String("access"))
            ok &= c.setS3AccessKeyId(value);
        else if (key == QLatin1String("secret"))
            secret = value;
        else if (key == QLatin1String("publicBase"))
            ok &= c.setS3PublicBaseUrl(value);
        else if (key == QLatin1String("pathStyle"))
            ok &= c.setS3PathStyle(on);
        else if (key == QLatin1String("https"))
            ok &= c.setS3UseHttps(on);
        else if (key == QLatin1String("enabled"))
            ok &= c.setS3Enabled(on);
        else if (key == QLatin1String("format"))
            ok &= c.setDefaultFormat(value);
        else if (key == QLatin1String("jpgQuality"))
            ok &= c.setJpgQuality(value.toInt());
        else
            return 2;
    }
    c.setS3SecretKey(secret);
    // The answer goes to the exit code only, never to any output.
    return ok && c.s3SecretKey() == secret ? 0 : 3;
}
