#pragma once

// The transient on-screen notice: a small frameless card in the bottom-right
// corner of the primary screen. At most one is on screen; every new toast
// replaces the one before at once. Callers use the static entry points only.
// Titles and texts are shown as plain text (they often carry file names,
// window titles or recognised text).

#include <QPixmap>
#include <QWidget>

#include <functional>

class QLabel;
class QPropertyAnimation;
class QTimer;
class QToolButton;

namespace tessary {

class ToastNotification : public QWidget {
    Q_OBJECT
public:
    // What a short notice is given, and the least any timed one stays.
    static constexpr int kNoticeMs = 3500;
    // The most a notice's length adds up to (a caller asking for more keeps it).
    static constexpr int kLongestNoticeMs = 30000;

    // How long a timed notice stays: the time to read its title and text,
    // at the least `leastMs`, at the most kLongestNoticeMs or `leastMs`.
    static int readingTimeMs(const QString& title, const QString& text, int leastMs = kNoticeMs);

    // A timed toast, on screen for readingTimeMs(title, text, durationMs)
    // and for as long after as the pointer rests on it; a duration below 1
    // makes it persistent. With a click action the toast accepts clicks
    // (and shows its close button).
    static void notify(const QString& title, const QString& text, int durationMs = kNoticeMs,
                       std::function<void()> onClick = {});
    static void notifyCopied(const QString& text);
    static void notifyPersistent(const QString& title, const QString& text);
    // A note, when given, comes above the size line (a capture that is
    // not all it should be says so where its result is shown).
    static void notifyThumbnail(const QString& title, const QPixmap& image,
                                std::function<void()> onLeft, std::function<void()> onRight,
                                int durationMs = kNoticeMs, const QString& note = QString());
    // Fades out the current toast when it is persistent; otherwise nothing.
    static void dismissPersistent();
    // Rewrites the current persistent toast in place (for a running count, so
    // it does not fade in anew on every step); shows a new one when the toast
    // on screen is not persistent.
    static void updatePersistent(const QString& title, const QString& text);

    ~ToastNotification() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ToastNotification(const QString& title, const QString& text, int durationMs);

    void setClickThrough(bool on);
    void layoutToScreen();
    void fitToText();
    void startFadeOut();
    // The time is up: fades out, unless the pointer rests on the toast.
    void timeIsUp();
    void applyThemeStyles();

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_spinner = nullptr;
    QToolButton* m_closeBtn = nullptr;
    QTimer* m_lifeTimer = nullptr;
    QTimer* m_spinTimer = nullptr;
    QPropertyAnimation* m_fadeOut = nullptr;
    int m_spinIndex = 0;
    bool m_persistent = false;
    QPixmap m_thumb;
    std::function<void()> m_onLeft;
    std::function<void()> m_onRight;
    bool m_hovered = false;
};

}  // namespace tessary
