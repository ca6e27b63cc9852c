#pragma once

// Looks up, on a thread of its own, the rectangles of a window's UI elements
// so the capture overlay can snap a selection to single controls. Without an
// accessibility back end every answer is an empty list, delivered all the same.

#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>

#include <functional>

class QThread;

namespace tessary {

// Lives on the "uia-region" thread.
class RegionWorker : public QObject {
    Q_OBJECT
public:
    using Enumerator = std::function<QList<QRect>(quint64 hwnd)>;
    explicit RegionWorker(Enumerator enumerator = {});

public Q_SLOTS:
    void enumerate(quint64 hwnd);

Q_SIGNALS:
    void done(quint64 hwnd, QList<QRect> physicalRects);

private:
    Enumerator m_enumerator;
};

class UiaRegionService : public QObject {
    Q_OBJECT
public:
    static constexpr int kExitWaitMs = 2000;

    static UiaRegionService& instance();

    // The enumerator stands in for an accessibility back end (tests use it);
    // empty means this build's answer, no rectangles.
    explicit UiaRegionService(RegionWorker::Enumerator enumerator = {});
    ~UiaRegionService() override;

    void resetSession();
    void requestWindow(quint64 hwnd);

Q_SIGNALS:
    void windowElementsReady(quint64 hwnd, QList<QRect> physicalRects);

private:
    QThread* m_thread = nullptr;
    RegionWorker* m_worker = nullptr;
    QSet<quint64> m_requested;
};

}  // namespace tessary
