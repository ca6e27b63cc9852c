/*
 * Turns the proxy settings into Qt's application-wide proxy: none, a manual one, or the system's.
 * The mode picks the branch in apply(), manualProxy() builds the proxy for the manual one, and
 * describe() puts the choice into words for the log.
 */
#include "core/networkproxy.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>

namespace tessary::NetworkProxy {

void applyFromConfig()
{
    ConfigManager& config = ConfigManager::instance();
    apply(config.networkProxy(), config.networkProxyPassword());
}

// Any mode other than "none" and "manual" follows the system.
void apply(const ConfigManager::NetworkProxySettings& settings, const QString& password)
{
    if (settings.mode == QLatin1String("none")) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else if (settings.mode == QLatin1String("manual")) {
        // Comes first because changing the system setting replaces the application proxy, which
        // would undo the next line.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(manualProxy(settings, password));
    } else {
        // The order is the reverse here: setting a proxy drops the application's proxy factory,
        // and the system lookup is such a factory.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }
    qCInfo(txCore) << "网络代理已应用 ·" << describe(settings);
}

QNetworkProxy manualProxy(const ConfigManager::NetworkProxySettings& settings,
                          const QString& password)
{
    const QString host = settings.host.trimmed();
    // An incomplete address means a direct connection, not the system's proxy. The upper bound
    // also protects the cast below, where 65536 would wrap to 0.
    if (host.isEmpty() || settings.port < 1 || settings.port > 65535)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QNetworkProxy::ProxyType type = settings.type == QLatin1String("socks5")
                                              ? QNetworkProxy::Socks5Proxy
                                              : QNetworkProxy::HttpProxy;
    QNetworkProxy proxy(type, host, static_cast<quint16>(settings.port));
    // Without a user name the password is ignored.
    if (!settings.user.isEmpty()) {
        proxy.setUser(settings.user);
        proxy.setPassword(password);
    }
    return proxy;
}

// The result goes into the log, so it tells only that there is a login, never the user name or
// password.
QString describe(const ConfigManager::NetworkProxySettings& settings)
{
    if (settings.mode == QLatin1String("none"))
        return QCoreApplication::translate("tessary::NetworkProxy", "直连（不使用代理）");
    if (settings.mode == QLatin1String("manual")) {
        const QString host = settings.host.trimmed();
        if (host.isEmpty() || settings.port <= 0)
            return QCoreApplication::translate("tessary::NetworkProxy", "手动（地址不完整，按直连处理）");
        const QString scheme = settings.type == QLatin1String("socks5") ? QStringLiteral("socks5")
                                                                        : QStringLiteral("http");
        return QCoreApplication::translate("tessary::NetworkProxy", "手动 %1://%2:%3%4")
            .arg(scheme, host, QString::number(settings.port),
                 settings.user.isEmpty() ? QString() : QCoreApplication::translate("tessary::NetworkProxy", "（带认证）"));
    }
    return QCoreApplication::translate("tessary::NetworkProxy", "跟随系统代理");
}

}  // namespace tessary::NetworkProxy
