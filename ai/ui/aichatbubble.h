#pragma once

// The quick-ask bubble beside a pinned image: one of four ready-made
// questions about that image, its answer streamed into a small window that
// stays on top. No conversation, no history, no tools; one request at a time.

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QNetworkReply;
class QPushButton;
class QTextEdit;

namespace tessary {

class AiChatBubble : public QWidget {
    Q_OBJECT
public:
    explicit AiChatBubble(const QPixmap& image, QWidget* parent = nullptr);
    ~AiChatBubble() override;

    void showNextTo(const QPoint& topLeft);
    // Runs the preset of the key unless a request is running.
    void launchPreset(const QString& key);
    QString promptFor(const QString& key) const;

    // For automated checks of the interface.
    QString outputTextForTesting() const;
    QString outputHtmlForTesting() const;
    bool isBusyForTesting() const;
    void clickStopForTesting();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void startStreaming(const QString& prompt);
    void appendDelta(const QString& delta);
    void appendError(const QString& text);
    void setBusy(bool busy);
    void stopRequest();

    QPixmap m_image;
    QPointer<QNetworkReply> m_reply;
    // The request's id with the AI service: ending it through the service
    // also ends it while it waits for a retry, when there is no reply to abort.
    quint64 m_requestId = 0;
    QLabel* m_title = nullptr;
    QTextEdit* m_output = nullptr;
    QPushButton* m_explain = nullptr;
    QPushButton* m_translate = nullptr;
    QPushButton* m_summarize = nullptr;
    QPushButton* m_ocr = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

}  // namespace tessary
