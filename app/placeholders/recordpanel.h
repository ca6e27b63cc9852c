#pragma once
// Stand-in until the recording page exists: only the two navigation signals
// the hub assembly connects and the summary it shows. Created, wired and kept
// but never attached, so the hub shows its own recording placeholder.

#include <QWidget>

namespace tessary {

class RecordPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecordPanel(QWidget* parent = nullptr);

Q_SIGNALS:
    void openHistoryRequested();
    void openOutputDirRequested();
    void summaryChanged(const QString& text);
};

}  // namespace tessary
