/*
 * Passes start-up and capture recording on to the StorageService singleton; the only state kept
 * here is one file-wide initializer hook. The hook is read only inside initialize(), so it must be
 * installed before that call. A capture goes through prepareCapture() and then commitCapture()
 * with the result, or through recordCapture() alone.
 */
#include "history/historymanager.h"

#include "core/logging.h"
#include "history/historysettings.h"
#include "history/storageservice.h"

#include <utility>

namespace tessary {

namespace {
std::function<void()> g_workflowStoreInitializer;
}  // namespace

void HistoryManager::setWorkflowStoreInitializer(std::function<void()> initializer)
{
    // A later call replaces the earlier hook, and an empty function clears it.
    g_workflowStoreInitializer = std::move(initializer);
}

void HistoryManager::initialize()
{
    StorageService& store = StorageService::instance();
    store.initialize();
    // Calling an empty std::function throws, hence the test.
    if (g_workflowStoreInitializer)
        g_workflowStoreInitializer();
    store.purgeMcpAuditOlderThan(historysettings::auditRetentionDays());
}

QString HistoryManager::name() const
{
    return QStringLiteral("HistoryManager");
}

PreparedShot HistoryManager::prepareCapture(const QImage& image, double dpr, const QString& path,
                                            const QString& category, const QString& savedFile) const
{
    return StorageService::instance().prepareShotBlob(image, dpr, path, QString(), category, savedFile);
}

qint64 HistoryManager::commitCapture(const PreparedShot& shot)
{
    const qint64 id = StorageService::instance().commitPreparedShot(shot);
    // An id of 0 or less is not logged here but still returned, so the caller has to test it.
    if (id > 0)
        qCDebug(txCapture).noquote()
            << "History · recorded(async) id =" << id
            << QStringLiteral("· size = %1x%2").arg(shot.width).arg(shot.height)
            << "· category =" << shot.category;
    return id;
}

void HistoryManager::recordCapture(const QPixmap& pixmap, const QString& path,
                                   const QString& category)
{
    // A null pixmap is dropped without a log line or an entry.
    if (pixmap.isNull())
        return;
    const qint64 id = StorageService::instance().insertShot(pixmap, path, QString(), category);
    if (id > 0)
        qCDebug(txCapture).noquote()
            << "History · recorded id =" << id << "· size =" << pixmap.size()
            << "· category =" << category;
}

}  // namespace tessary
