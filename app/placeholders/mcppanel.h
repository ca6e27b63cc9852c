#pragma once
// Stand-in until the MCP page exists: created, wired and kept by the hub
// assembly but never attached; the self-test only logs.

#include <QWidget>

namespace tessary {

class McpPanel : public QWidget {
    Q_OBJECT
public:
    explicit McpPanel(QWidget* parent = nullptr);
    void runSelfTest();

Q_SIGNALS:
    void summaryChanged(const QString& text);
};

}  // namespace tessary
