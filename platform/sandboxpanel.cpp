#include "platform/sandboxpanel.h"

#include "platform/hiddendesktopservice.h"
#include "ui/empty.h"
#include "ui/palette.h"

#include <QDateTime>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

SandboxPanel::SandboxPanel(QWidget* parent)
    : HubPage({QStringLiteral("SandboxPanelRoot"), QStringLiteral("SbScroll"), QMargins(16, 16, 16, 16), 16},
              parent)
{
    QVBoxLayout* column = this->column();

    // Nothing on this platform reports a background desktop, so the working
    // page is not part of this build: wherever the service says otherwise the
    // unsupported page would still be the honest one to show here.
    m_unsupported = buildUnsupportedPage();
    column->addWidget(m_unsupported);
    column->addStretch(1);

    m_previewTimer = new QTimer(this);
    m_previewTimer->setInterval(2000);
    connect(m_previewTimer, &QTimer::timeout, this, &SandboxPanel::refreshPreview);
    m_uptimeTimer = new QTimer(this);
    m_uptimeTimer->setInterval(1000);
    connect(m_uptimeTimer, &QTimer::timeout, this, &SandboxPanel::refreshSummary);

    connect(&HiddenDesktopService::instance(), &HiddenDesktopService::runningChanged, this, [this] {
        refreshStatus();
        refreshWindows();
    });
    setRestyle([this] { applyTheme(); });
    refreshStatus();
}

bool SandboxPanel::isSupported()
{
    return HiddenDesktopService::instance().isSupported();
}

ui::Empty* SandboxPanel::buildUnsupportedPage()
{
    auto* empty = new ui::Empty;
    empty->setObjectName(QStringLiteral("SbUnsupported"));
    empty->setIcon(IconFactory::Kind::Monitor);
    empty->setTitle(tr("隔离桌面只在 Windows 上可用"));
    empty->setText(tr("它依赖 Windows 的桌面对象（CreateDesktop）：一块独立的桌面自带独立的光标与输入队列，"
                      "AI 在里面操作时完全碰不到你的键鼠。macOS 与 Linux 没有等价的机制。\n\n"
                      "在这两个平台上，AI 走的是普通模式 —— 它借用你的光标去点，"
                      "那段时间请不要同时操作电脑，否则会互相打架。"));
    empty->setFootnote(tr("这不是缺失的功能，是平台能力的边界。"));
    return empty;
}

void SandboxPanel::refreshStatus()
{
    if (!m_content)
        return;
}

void SandboxPanel::refreshWindows()
{
    if (!m_content)
        return;
}

void SandboxPanel::refreshPreview()
{
    if (!m_content)
        return;
}

void SandboxPanel::refreshIcons()
{
    if (!m_content)
        return;
}

void SandboxPanel::updatePreviewDot()
{
    if (!m_content)
        return;
}

void SandboxPanel::setPreviewPaused(bool paused)
{
    m_paused = paused;
    if (!m_content)
        return;
}

QString SandboxPanel::formatUptime(const QDateTime& start, const QDateTime& now)
{
    if (!start.isValid() || start > now)
        return QStringLiteral("--:--");
    const qint64 s = start.secsTo(now);
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 sec = s % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
}

void SandboxPanel::refreshSummary()
{
    HiddenDesktopService& service = HiddenDesktopService::instance();
    if (!service.isSupported()) {
        Q_EMIT summaryChanged(tr("隔离桌面 · 仅 Windows 可用"));
        return;
    }
    const QString note = tr("仅 Windows 可用 · macOS / Linux 走普通模式");
    if (service.isRunning())
        Q_EMIT summaryChanged(tr("隔离桌面运行中 %1 · %2 个窗口 · 你的鼠标键盘未被占用 · %3")
                                  .arg(formatUptime(service.startedAt(), QDateTime::currentDateTime()))
                                  .arg(m_windows.size())
                                  .arg(note));
    else
        Q_EMIT summaryChanged(tr("隔离桌面未运行 · 你的鼠标键盘未被占用 · %1").arg(note));
}

QString SandboxPanel::panelStyleSheet() const
{
    using ui::Role;
    return QStringLiteral("#SandboxPanelRoot { background: %1; }"
                          "#SbScroll, #SbScroll > QWidget > QWidget { background: transparent; border: none; }")
        .arg(ui::rgba(ui::c(Role::SurfaceBase)));
}

void SandboxPanel::applyTheme()
{
    setStyleSheet(panelStyleSheet());
    if (m_unsupported)
        m_unsupported->refreshTheme();
    refreshIcons();
}

vdesk::DeskWindow SandboxPanel::selectedWindow() const
{
    return {};
}

bool SandboxPanel::isRunningNow() const
{
    return HiddenDesktopService::instance().isRunning();
}

bool SandboxPanel::previewIsLive() const
{
    return !m_paused && m_previewGood && isRunningNow();
}

void SandboxPanel::showEvent(QShowEvent* event)
{
    HubPage::showEvent(event);
    refreshStatus();
    refreshWindows();
    refreshSummary();
}

void SandboxPanel::hideEvent(QHideEvent* event)
{
    HubPage::hideEvent(event);
    m_previewTimer->stop();
    m_uptimeTimer->stop();
}

}  // namespace tessary
