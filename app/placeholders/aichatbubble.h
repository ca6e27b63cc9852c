#pragma once
// Stand-in until the AI chat window's quick-ask bubble exists: logs what a
// pin asks of it and shows nothing.

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace tessary {

class AiChatBubble : public QWidget {
    Q_OBJECT
public:
    AiChatBubble(const QPixmap& image, QWidget* parent);
    void showNextTo(const QPoint& topLeft);
    void launchPreset(const QString& key);

private:
    QPixmap m_image;
};

}  // namespace tessary
