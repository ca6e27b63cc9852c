#pragma once
// Stand-in until the history page exists: created, wired and kept by the hub
// assembly but never attached, so the hub shows its own placeholder page.

#include <QStringList>
#include <QWidget>

namespace tessary {

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPanel(QWidget* parent = nullptr);
    void setEmbedded(bool embedded);

Q_SIGNALS:
    void openInViewerRequested(const QStringList& imagePaths, int index);
    void playVideoRequested(const QString& path, int fps);
    void summaryChanged(const QString& text);
    void capacitySettingsRequested();
};

}  // namespace tessary
