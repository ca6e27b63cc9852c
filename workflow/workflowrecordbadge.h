#pragma once

// The small floating window at the top-right corner while a workflow take is
// recorded, whoever started it: who records, how many steps so far, the last
// tool, a blinking dot, and for the user's own take a stop button. It never
// takes the focus, so the programs an AI is operating keep it. It holds no
// recording logic; start-up feeds it from the recorder.

#include "workflow/workflowrecorder.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace tessary {

class WorkflowRecordBadge : public QWidget {
    Q_OBJECT
public:
    // The recording dot shows and hides once each this long while shown.
    static constexpr int kBlinkMs = 600;

    explicit WorkflowRecordBadge(QWidget* parent = nullptr);

    void setInitiator(WorkflowRecorder::Initiator initiator);
    void setStepCount(int count);
    void setLastTool(const QString& tool);
    void showAtCorner();
    QString statusText() const;

    static QString badgeStyleSheet();

Q_SIGNALS:
    void stopRequested();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refreshText();
    void reposition();
    void blink();

    QLabel* m_dot = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_last = nullptr;
    QTimer* m_blink = nullptr;
    bool m_dotVisible = true;
    int m_stepCount = 0;
    QString m_lastTool;
    WorkflowRecorder::Initiator m_initiator = WorkflowRecorder::Initiator::Ai;
};

}  // namespace tessary
