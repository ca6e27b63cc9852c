/*
 * Shows a small frameless window in the top right corner of the screen while a workflow is being
 * recorded, with a blinking dot, the step count and the last tool used. The setters store their
 * value and go through refreshText(), which rebuilds the texts, fits the size and, if the badge is
 * visible, puts it back in its corner. showAtCorner() starts the blinking and hiding the badge
 * stops it. A click on the stop button is passed on as stopRequested; the recording is not ended
 * here.
 */
#include "workflow/workflowrecordbadge.h"

#include "ui/palette.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kCornerGap = 16;
constexpr int kLastToolWidth = 260;

}  // namespace

QString WorkflowRecordBadge::badgeStyleSheet()
{
    // Always the dark look: the badge floats over whatever the user has open.
    using namespace ui;
    const QColor danger = Color::DangerV2;
    const QColor ink = onBrandText(danger);
    // The first arg() call fills %1 to %7 in one go, and the four after it fill %8 to %11 in
    // order, so their sequence matters. The hover alpha 220 / 255 is written as 0.863.
    return QStringLiteral(
               "#WfRecordBadge { background: %1; border: 1px solid %2; border-radius: 6px; }"
               "#WfRecDot { color: %3; font-size: 15px; font-weight: bold; }"
               "#WfRecText { color: %4; font-size: 13px; }"
               "#WfRecLast { color: %5; font-size: 11px; }"
               "#WfRecStop { background: %6; color: %7; border: none; border-radius: 4px;"
               " padding: 4px 10px; font-size: 11px; }"
               "#WfRecStop:hover { background: rgba(%8,%9,%10,%11); }"
               "#WfRecStop:pressed { background: %6; }")
        .arg(Color::SurfaceGlass.name(), Color::Border.name(), Color::BrandBright.name(),
             Color::TextPrimary.name(), Color::TextSecondary.name(), danger.name(), ink.name())
        .arg(danger.red())
        .arg(danger.green())
        .arg(danger.blue())
        .arg(QString::number(220 / 255.0, 'f', 3));
}

WorkflowRecordBadge::WorkflowRecordBadge(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WfRecordBadge"));
    // Showing the badge must not take the focus from the window the user is recording in; the
    // window flag and the focus policies below serve the same end for clicks.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A QWidget subclass does not paint a style sheet background by itself; without this the panel
    // behind the texts would be missing.
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(badgeStyleSheet());

    m_dot = new QLabel(QStringLiteral("●"), this);
    m_dot->setObjectName(QStringLiteral("WfRecDot"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("WfRecText"));
    m_stop = new QPushButton(tr("停止并保存"), this);
    m_stop->setObjectName(QStringLiteral("WfRecStop"));
    m_stop->setCursor(Qt::PointingHandCursor);
    m_stop->setFocusPolicy(Qt::NoFocus);
    // Must be set before the recorder is given this name further down.
    m_stop->setAccessibleName(tr("停止并保存操作流录制"));
    m_last = new QLabel(this);
    m_last->setObjectName(QStringLiteral("WfRecLast"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 7, 12, 7);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_dot);
    row->addWidget(m_text);
    row->addWidget(m_stop);
    column->addLayout(row);
    column->addWidget(m_last);

    // A click on the button made through the tools must not become a step.
    WorkflowRecorder::instance().setControlElementName(QStringLiteral("badge-stop-btn"),
                                                       m_stop->accessibleName());
    connect(m_stop, &QPushButton::clicked, this, &WorkflowRecordBadge::stopRequested);
    // Stays hidden until setInitiator() says that the user started the recording.
    m_stop->hide();
    m_last->hide();
    refreshText();

    m_blink = new QTimer(this);
    m_blink->setInterval(kBlinkMs);
    connect(m_blink, &QTimer::timeout, this, &WorkflowRecordBadge::blink);
}

// Names who is recording, and leaves the count out until there is a first step.
QString WorkflowRecordBadge::statusText() const
{
    const bool user = m_initiator == WorkflowRecorder::Initiator::User;
    if (m_stepCount <= 0)
        return user ? tr("正在录制操作流") : tr("AI 正在录制操作流");
    return user ? tr("正在录制操作流 · 已记 %n 步", nullptr, m_stepCount)
                : tr("AI 正在录制操作流 · 已记 %n 步", nullptr, m_stepCount);
}

void WorkflowRecordBadge::refreshText()
{
    m_text->setText(statusText());
    if (!m_lastTool.isEmpty()) {
        const QString line = tr("刚刚：%1").arg(m_lastTool);
        // Cut in the middle, so that both ends of a long tool name stay readable and the badge
        // keeps a limited width.
        m_last->setText(QFontMetrics(m_last->font()).elidedText(line, Qt::ElideMiddle, kLastToolWidth));
        m_last->show();
    } else {
        m_last->clear();
        m_last->hide();
    }
    // A new text changes the width, and the badge is held by its right edge, so it has to be moved
    // after it is resized.
    adjustSize();
    if (isVisible())
        reposition();
}

void WorkflowRecordBadge::setInitiator(WorkflowRecorder::Initiator initiator)
{
    m_initiator = initiator;
    // A recording started by the AI offers no stop button here.
    m_stop->setVisible(initiator == WorkflowRecorder::Initiator::User);
    refreshText();
}

void WorkflowRecordBadge::setStepCount(int count)
{
    m_stepCount = count;
    refreshText();
}

void WorkflowRecordBadge::setLastTool(const QString& tool)
{
    m_lastTool = tool;
    refreshText();
}

void WorkflowRecordBadge::reposition()
{
    // Follows the screen the mouse is on, then falls back to the primary one; with no screen at
    // all the badge stays where it is.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    adjustSize();
    const QRect area = screen->availableGeometry();
    // On an area from 0 to 1919, a badge 300 wide goes to x = 1919 - 300 - 16 = 1603. If it is
    // wider than the area, its left edge is kept on the screen.
    const int x = qMax(area.left(), area.right() - width() - kCornerGap);
    move(x, area.top() + kCornerGap);
}

void WorkflowRecordBadge::showAtCorner()
{
    reposition();
    show();
    raise();
    // Placed a second time because the size can change once the badge is shown and its styles are
    // applied; the first placement keeps it from appearing elsewhere.
    reposition();
    // The dot may have been hidden in mid-blink last time, so it starts out visible.
    m_dotVisible = true;
    m_dot->setStyleSheet(QString());
    m_blink->start();
}

void WorkflowRecordBadge::blink()
{
    m_dotVisible = !m_dotVisible;
    // The dot is made transparent rather than hidden, so the layout does not shift with each
    // blink. An empty style gives it back the colour from the badge's style sheet.
    m_dot->setStyleSheet(m_dotVisible ? QString() : QStringLiteral("color: transparent;"));
}

void WorkflowRecordBadge::hideEvent(QHideEvent* event)
{
    // Stopped here so that it happens however the badge gets hidden; showAtCorner() starts it
    // again.
    m_blink->stop();
    QWidget::hideEvent(event);
}

}  // namespace tessary
