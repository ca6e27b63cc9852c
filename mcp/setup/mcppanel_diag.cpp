// The MCP page's self-test card.
#include "mcp/setup/mcppanel.h"

#include "ui/button.h"
#include "ui/card.h"
#include "ui/pill.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary {

namespace {

// The tag brings its own brackets, so a line reads like [12:34:56] [OK] text. All three values go
// into one arg() call, so a %1 inside a server's error text is not taken for a placeholder.
void logLine(QPlainTextEdit* log, const QString& tag, const QString& text)
{
    log->appendPlainText(QStringLiteral("[%1] %2 %3")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), tag, text));
}

}  // namespace

// The log stays hidden until the first run shows it. The badge and log are kept in members because
// runSelfTest() fills them in.
ui::Card* McpPanel::buildDiagCard()
{
    auto* card = new ui::Card;
    card->setObjectName(QStringLiteral("McpDiagCard"));
    QHBoxLayout* trailing =
        addCardHead(card, tr("链路自检"),
                    tr("从「找得到 sidecar」一路验到「真跑一次工具调用能拿到结果」—— 不是只看进程还活着就算通"));
    m_selfTestBadge = new ui::Badge(tr("还没跑过"), ui::Tone::Neutral, card);
    trailing->addWidget(m_selfTestBadge);
    auto* start = new ui::Button(tr("开始自检"), ui::Button::Variant::Default, card);
    start->setObjectName(QStringLiteral("McpSelfTestStart"));
    start->setSizeVariant(ui::Button::SizeVariant::Small);
    start->setAccessibleName(tr("开始 MCP 链路自检"));
    connect(start, &QPushButton::clicked, this, [this] { runSelfTest(); });
    trailing->addWidget(start);

    m_selfTestLog = new QPlainTextEdit(card);
    m_selfTestLog->setObjectName(QStringLiteral("McpSelfTestLog"));
    m_selfTestLog->setReadOnly(true);
    m_selfTestLog->setMaximumHeight(220);
    m_selfTestLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_selfTestLog->setPlaceholderText(
        tr("点「开始自检」—— 输出会逐行追加到这里（会 spawn 一个 MCP 子进程做真握手，约 1~2 秒）"));
    m_selfTestLog->hide();
    card->body()->addWidget(m_selfTestLog);
    return card;
}

// Returns to its caller only when the probe is over, though events are handled meanwhile. A timer
// or signal could therefore call it again, and m_selfTestRunning turns such a second call away.
void McpPanel::runSelfTest()
{
    if (!m_selfTestLog || m_selfTestRunning)
        return;
    m_selfTestRunning = true;
    // A check again reads the clients' files too: one may have been edited
    // by hand or by the client since the page last looked.
    refreshClients();
    m_selfTestLog->clear();
    m_selfTestLog->show();
    // Lets the emptied log appear before the wait begins.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (m_rerunButton)
        m_rerunButton->setEnabled(false);

    // The probe blocks for up to 9 s; it runs in the pool while this thread
    // keeps painting and ticking. User input waits until the run is over.
    QFutureWatcher<mcpsetup::ProbeResult> watcher;
    QEventLoop loop;
    // Connected before the watcher gets its future, so that a probe ending at once cannot finish
    // unnoticed. The loop is entered only if there is still something to wait for.
    connect(&watcher, &QFutureWatcher<mcpsetup::ProbeResult>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [] { return mcpsetup::probeMcpServer(6000); }));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (m_rerunButton)
        m_rerunButton->setEnabled(true);
    m_lastProbe = watcher.result();
    // Set together with m_lastProbe, to tell a real result from the empty one held before the
    // first run.
    m_probed = true;
    m_selfTestRunning = false;

    const mcpsetup::ProbeResult& r = m_lastProbe;
    if (r.ok)
        logLine(m_selfTestLog, QStringLiteral("[OK]"),
                tr("MCP 链路往返 OK · server=%1 · build=%2 · 协议=%3 · 工具数=%4 · 耗时=%5ms")
                    .arg(r.serverName, r.serverBuild, r.protocolVersion)
                    .arg(r.toolCount)
                    .arg(r.elapsedMs));
    else
        logLine(m_selfTestLog, QStringLiteral("[!!]"), tr("MCP 链路往返失败：%1").arg(r.error));
    // The badges are optional, so each is updated only if it exists.
    if (m_toolsBadge) {
        m_toolsBadge->setText(r.ok ? tr("%1 个工具可用").arg(r.toolCount) : tr("工具清单取不到"));
        m_toolsBadge->setTone(r.ok ? ui::Tone::Success : ui::Tone::Danger);
    }
    if (m_protocolBadge) {
        // A successful probe that reports no protocol version shows the same text as a failed one,
        // but in the neutral tone; only failure turns it red.
        m_protocolBadge->setText(r.ok && !r.protocolVersion.isEmpty() ? tr("协议 %1").arg(r.protocolVersion)
                                                                       : tr("协议未协商"));
        m_protocolBadge->setTone(r.ok ? ui::Tone::Neutral : ui::Tone::Danger);
    }
    if (m_selfTestBadge) {
        m_selfTestBadge->setText(r.ok ? tr("通过") : tr("未通过"));
        m_selfTestBadge->setTone(r.ok ? ui::Tone::Success : ui::Tone::Danger);
    }
    // Added whatever the probe's result, so that each run also states what this platform supports.
    logLine(m_selfTestLog, QStringLiteral("[--]"),
            tr("平台：Linux / X11 — 窗口激活与控制、界面元素、输入文字、按键和拖动都不支持；"
               "单个窗口只在它露在屏幕上时截得到；指针移动、点击和滚轮可用"));
    m_selfTestLog->appendPlainText(tr("──── Linux / X11 平台，后续测试跳过 ────"));
    // Last, once the result and the badges are in place.
    refreshSummary();
}

}  // namespace tessary
