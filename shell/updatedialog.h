#pragma once

// The window in which the user sees an offered update and acts on it: the
// new version with date and size, the release notes, the download progress,
// and the buttons of each phase of the update service. At most one exists;
// every opener goes through showOrFocus.

#include "shell/updateservice.h"
#include "ui/framelessdialog.h"
#include "ui/iconfactory.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace tessary {

namespace ui {
class Button;
class TitleBar;
}  // namespace ui

// The tinted rounded square with the phase icon at the dialog's head.
class VersionHeadIcon : public QWidget {
public:
    explicit VersionHeadIcon(QWidget* parent = nullptr);
    void setIcon(IconFactory::Kind kind, const QColor& colour);
    IconFactory::Kind kind() const { return m_kind; }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconFactory::Kind m_kind = IconFactory::Kind::Download;
    QColor m_colour;
};

class UpdateDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    // Opens the dialog with the service's offer, or raises the open one.
    // Nothing happens while no version is offered.
    static void showOrFocus(QWidget* parent);
    // The open dialog, or null.
    static UpdateDialog* current();

    UpdateDialog(const QString& version, const QString& notes, const QString& downloadUrl,
                 const QString& pubDate, QWidget* parent = nullptr);


public Q_SLOTS:
    void onActionClicked();

private:
    void applyPhase(UpdateService::Phase phase, int pct);
    void applyStats(qint64 received, qint64 total, double bytesPerSec, qint64 etaSeconds);
    void buildNotes(const QString& notes);
    void applyThemeQss();
    void showProgressLine(const QString& text, bool danger);
    void onLeftClicked();
    void onMiddleClicked();

    QString m_downloadUrl;
    QString m_version;
    ui::TitleBar* m_titleBar = nullptr;
    VersionHeadIcon* m_headIcon = nullptr;
    QLabel* m_headTitle = nullptr;
    QLabel* m_headMeta = nullptr;
    QLabel* m_progText = nullptr;
    QLabel* m_progStat = nullptr;
    QProgressBar* m_progress = nullptr;
    QVBoxLayout* m_notesLayout = nullptr;
    ui::Button* m_left = nullptr;
    ui::Button* m_middle = nullptr;
    ui::Button* m_right = nullptr;
};

// The time-left text of the progress statistics ("剩 %1 秒" …); empty when negative.
QString updateEtaText(qint64 etaSeconds);

}  // namespace tessary
