#pragma once
// Stand-in until the workflows page exists: created, wired and kept by the
// hub assembly but never attached; its operations only log.

#include <QWidget>

namespace tessary {

class WorkflowPanel : public QWidget {
    Q_OBJECT
public:
    explicit WorkflowPanel(QWidget* parent = nullptr);
    void setEmbedded(bool embedded);
    void showHotkeyList();
    void showHowTo();
    // Shows one workflow; asked by g_revealWorkflow after a take is saved.
    void selectWorkflow(qint64 id);
};

}  // namespace tessary
