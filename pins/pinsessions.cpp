// Pins kept in the history database across restarts: one row per pin,
// written when the pin is made, updated in 350 ms rounds as it changes,
// deleted when the user closes it; rebuilt at the next start.
#include "pins/pinmanager.h"

#include "core/configmanager.h"
#include "core/freedmemory.h"
#include "core/logging.h"
#include "history/storageservice.h"
#include "pins/pinwindow.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace tessary {

namespace {

StorageService::PinSession recordOf(const PinWindow* pin)
{
    StorageService::PinSession s;
    s.id = -1;
    s.geometry = pin->frameGeometry();
    s.zoom = pin->zoom();
    s.opacity = pin->opacityLevel();
    s.onTop = pin->isAlwaysOnTop();
    s.border = pin->isBorderVisible();
    return s;
}

}  // namespace

void PinManager::schedulePersist(PinWindow* pin)
{
    if (!pin)
        return;
    if (pin->sessionRowId() <= 0) {
        persistPin(pin);
        return;
    }
    m_dirtyPins.insert(pin);
    if (!m_persistTimer) {
        m_persistTimer = new QTimer(this);
        m_persistTimer->setSingleShot(true);
        m_persistTimer->setInterval(350);
        connect(m_persistTimer, &QTimer::timeout, this, &PinManager::flushDirtyPins);
    }
    // Never restarted: a pin that keeps changing is written once per round.
    if (!m_persistTimer->isActive())
        m_persistTimer->start();
}

void PinManager::flushDirtyPins()
{
    const QSet<PinWindow*> dirty = std::exchange(m_dirtyPins, {});
    for (PinWindow* pin : dirty) {
        if (pin->sessionRowId() > 0)
            persistPin(pin);
    }
}

void PinManager::persistPin(PinWindow* pin)
{
    if (!pin || !ConfigManager::instance().pinSaveSessionOnExit())
        return;
    const qint64 row = pin->sessionRowId();
    if (row > 0) {
        StorageService::instance().updatePinSession(row, recordOf(pin));
        return;
    }
    if (row == -2)
        return;  // the first row is on its way
    pin->setSessionRowId(-2);
    const QImage image = pin->pixmap().toImage();
    const quint64 imageKey = pin->imageGeneration();
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    const QPointer<PinWindow> guard(pin);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, guard, imageKey] {
        const QByteArray bytes = watcher->result();
        watcher->deleteLater();
        returnFreedMemorySoon();  // the encoder's buffers were freed on a pool thread
        if (!guard || guard->sessionRowId() != -2)
            return;  // closed or cleared meanwhile: no row
        const qint64 id = StorageService::instance().insertPinSessionEncoded(bytes, recordOf(guard));
        guard->setSessionRowId(id > 0 ? id : -1);
        // Turned or edited while the first row was being encoded.
        if (id > 0 && guard->imageGeneration() != imageKey)
            persistImage(guard);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [image] { return StorageService::encodePng(image); }));
}

void PinManager::persistImage(PinWindow* pin)
{
    // A restart brings the pin back as the user left it, turned or edited.
    if (!pin || pin->sessionRowId() <= 0 || !ConfigManager::instance().pinSaveSessionOnExit())
        return;
    const QImage image = pin->pixmap().toImage();
    const quint64 imageKey = pin->imageGeneration();
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    const QPointer<PinWindow> guard(pin);
    const qint64 row = pin->sessionRowId();
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, guard, imageKey, row] {
        const QByteArray bytes = watcher->result();
        watcher->deleteLater();
        // A newer image has its own encoding on the way; a closed pin has no row.
        if (!guard || guard->sessionRowId() != row || guard->imageGeneration() != imageKey)
            return;
        StorageService::instance().updatePinSessionImage(row, bytes);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [image] { return StorageService::encodePng(image); }));
}

void PinManager::onPinUserClosed(PinWindow* pin)
{
    if (!pin || pin->sessionRowId() <= 0)
        return;
    StorageService::instance().deletePinSession(pin->sessionRowId());
    pin->setSessionRowId(-1);
}

int PinManager::saveLayoutNow()
{
    int count = 0;
    for (PinWindow* pin : pins()) {
        persistPin(pin);
        ++count;
    }
    m_dirtyPins.clear();
    if (m_persistTimer)
        m_persistTimer->stop();
    qCInfo(txCapture) << "Pin layout saved on demand ·" << count << "pins";
    return count;
}

int PinManager::restoreSessions()
{
    QList<StorageService::PinSessionRaw> rows = StorageService::instance().listPinSessionsRaw();
    // A row already shown by a live pin is not opened a second time.
    QSet<qint64> held;
    for (PinWindow* pin : pins()) {
        if (pin->sessionRowId() > 0)
            held.insert(pin->sessionRowId());
    }
    rows.removeIf([&held](const StorageService::PinSessionRaw& r) { return held.contains(r.id); });
    if (rows.isEmpty())
        return 0;
    const int limit = ConfigManager::instance().pinRestoreLimit();
    if (rows.size() > limit) {
        rows = rows.mid(rows.size() - limit);
        qCInfo(txCapture) << "Pin restore capped at" << limit << "by pin/restoreLimit";
    }

    QList<QByteArray> encoded;
    encoded.reserve(rows.size());
    for (const auto& r : std::as_const(rows))
        encoded << r.pngBytes;
    auto* watcher = new QFutureWatcher<QList<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, rows] {
        const QList<QImage> images = watcher->result();
        watcher->deleteLater();
        QSet<qint64> live;
        for (PinWindow* pin : pins()) {
            if (pin->sessionRowId() > 0)
                live.insert(pin->sessionRowId());
        }
        QList<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
        int built = 0;
        const qsizetype n = std::min(images.size(), rows.size());
        for (qsizetype i = 0; i < n; ++i) {
            const auto& row = rows.at(i);
            if (images.at(i).isNull() || live.contains(row.id))
                continue;
            auto* pin = new PinWindow(QPixmap::fromImage(images.at(i)), nullptr);
            pin->setManager(this);
            pin->setOrigin(QString::fromUtf8(QT_TR_NOOP("上次会话还原")), QString());
            pin->setSessionRowId(row.id);
            pin->setAlwaysOnTop(row.onTop);
            pin->setBorderVisible(row.border);
            pin->setZoom(row.zoom);
            pin->setOpacityLevel(row.opacity);
            // The screens may have changed since, and a turned pin's frame
            // may reach past the edge: the pin comes back where it can be seen.
            pin->move(placedOnScreens(QRect(row.geometry.topLeft(), pin->size()), areas));
            pin->show();
            m_pins.append(pin);
            // Wired after its state is set, so rebuilding writes nothing.
            wirePin(pin);
            ++built;
        }
        if (built > 0) {
            qCInfo(txCapture) << "Restored" << built << "pin sessions from DB (async decode)";
            notifyPinsChanged();
        }
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [encoded] {
        QList<QImage> images;
        images.reserve(encoded.size());
        for (const QByteArray& bytes : encoded)
            images << QImage::fromData(bytes, "PNG");
        return images;
    }));
    return int(rows.size());
}

}  // namespace tessary
