/*
 * Shows the running version as a pill and mirrors the update service's phase in its texts, icon,
 * colours, tooltip and movement. Phase signals, theme changes and hovering all end in
 * applyPhase(), which picks one row of settings for the phase and sets the child widgets from it.
 * The last phase and percentage are kept in members, so a refresh needs no new signal. A click
 * starts a check or opens the update dialog, depending on the phase.
 */
#include "shell/updatebadge.h"

#include "core/configmanager.h"
#include "shell/updatedialog.h"
#include "ui/palette.h"
#include "ui/plaintext.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace tessary {

VecIcon::VecIcon(QWidget* parent) : QWidget(parent), m_colour(ui::c(ui::Role::TextSecondary))
{
    // Lets a press on the icon go to the parent, here the pill, whose mousePressEvent() handles
    // the click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VecIcon::setIcon(IconFactory::Kind kind, const QColor& colour)
{
    if (kind == m_kind && colour == m_colour)
        return;
    m_kind = kind;
    m_colour = colour;
    update();
}

void VecIcon::setAngle(double degrees)
{
    // qFuzzyCompare() measures the difference relative to its operands and does not work against
    // 0, so both are shifted by 1; the angles set here run from 0 to 360.
    if (qFuzzyCompare(degrees + 1.0, m_angle + 1.0))
        return;
    m_angle = degrees;
    update();
}

void VecIcon::setOffset(double pixels)
{
    // Offsets run from -1 to 2, so a shift by 1 could still give 0; with 10 the operands stay
    // between 9 and 12.
    if (qFuzzyCompare(pixels + 10.0, m_offset + 10.0))
        return;
    m_offset = pixels;
    update();
}

void VecIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    if (std::abs(m_offset) > 1e-12)
        p.translate(0, m_offset);
    if (std::abs(m_angle) > 1e-12) {
        // For the status icon of 13 px this is 6 + 0.5 = 6.5, its exact middle, so it turns in
        // place. The offset is applied before the rotation and so stays vertical at whatever
        // angle.
        const QPointF centre(w / 2 + 0.5, h / 2 + 0.5);
        p.translate(centre);
        p.rotate(m_angle);
        p.translate(-centre);
    }
    IconFactory::make(m_kind, m_colour, 24).paint(&p, QRect(0, 0, w, h), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

namespace {

// What applyPhase() sets for one phase. The rows are filled by position, so a new field has to go
// into the initializers at the same place.
struct PhaseRow {
    ui::Role accent;
    QString newVersion;
    QString percent;
    QString toolTip;
    IconFactory::Kind icon;
    BadgeMotion motion;
    ui::TitlebarPill::Emphasis emphasis;
    bool clickable;
};

}  // namespace

UpdateBadge::UpdateBadge(QWidget* parent) : ui::TitlebarPill(parent)
{
    setObjectName(QStringLiteral("UpdateBadge"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 0, 10, 0);
    layout->setSpacing(4);
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("UpdateBadgeCur"));
    m_arrow = new VecIcon(this);
    m_arrow->setFixedSize(12, 12);
    m_arrow->hide();
    m_statusIcon = new VecIcon(this);
    m_statusIcon->setFixedSize(13, 13);
    m_newVersion = new QLabel(this);
    m_newVersion->setObjectName(QStringLiteral("UpdateBadgeNew"));
    m_newVersion->hide();
    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("UpdateBadgePct"));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percent->setMinimumWidth(QFontMetrics(m_percent->font()).horizontalAdvance(QStringLiteral("100%")));
    m_percent->hide();
    layout->addWidget(m_current);
    layout->addWidget(m_arrow);
    layout->addWidget(m_statusIcon);
    layout->addWidget(m_newVersion);
    layout->addWidget(m_percent);

    m_motionAnim = new QVariantAnimation(this);
    m_motionAnim->setLoopCount(-1);

    UpdateService& svc = UpdateService::instance();
    connect(&svc, &UpdateService::phaseChanged, this,
            [this](UpdateService::Phase phase, int pct) { applyPhase(phase, pct); });
    ui::subscribeTheme(this, [this] { refreshFromState(); });

    // The phase may have moved on before this badge existed, so the current one is fetched once,
    // after subscribing to changes.
    applyPhase(svc.phase(), -1);
    // The hub opens at start-up by default; with automatic checks off it must
    // not ask for one.
    if (svc.phase() == UpdateService::Idle && ConfigManager::instance().checkUpdateOnStart())
        QTimer::singleShot(0, this, [] { UpdateService::instance().checkOnStartup(); });
}

void UpdateBadge::applyPhase(UpdateService::Phase phase, int pct)
{
    m_phase = phase;
    // A negative value means that the caller has no new percentage. refreshFromState() passes -1,
    // so hovering at 42% keeps showing 42%.
    if (pct >= 0)
        m_pct = pct;
    UpdateService& svc = UpdateService::instance();
    const QString latest = svc.latestVersion();
    using E = ui::TitlebarPill::Emphasis;
    // Used as it stands for Idle; the other cases replace it whole.
    PhaseRow row{ui::Role::TextSecondary, {}, {}, tr("点击检查更新"), IconFactory::Kind::Refresh,
                 BadgeMotion::None, E::Normal, true};
    switch (phase) {
    case UpdateService::Idle:
        break;
    case UpdateService::Checking:
        row = {ui::Role::TextSecondary, {}, {}, tr("正在检查更新…"), IconFactory::Kind::Refresh,
               BadgeMotion::Spin, E::Normal, false};
        break;
    case UpdateService::Available:
        row = {ui::Role::Success,
               latest.isEmpty() ? tr("新版本") : QStringLiteral("v%1").arg(latest),
               {},
               tr("发现新版本 v%1，点击查看更新内容").arg(latest),
               IconFactory::Kind::Download,
               BadgeMotion::None,
               E::Strong,
               true};
        break;
    case UpdateService::Downloading:
        row = {ui::Role::Success,
               QStringLiteral("v%1").arg(latest),
               m_pct >= 0 ? QStringLiteral("%1%").arg(m_pct) : QStringLiteral("…"),
               tr("正在下载新版本 v%1，点击查看进度").arg(latest),
               IconFactory::Kind::Download,
               BadgeMotion::Bob,
               E::Strong,
               true};
        break;
    case UpdateService::Ready:
        // Nothing restarts here: the hand-off shows the package for a manual install.
        row = {ui::Role::Info,
               tr("v%1 · 已下载").arg(latest),
               {},
               tr("新版本 v%1 已下载，点击查看更新内容").arg(latest),
               IconFactory::Kind::CircleCheck,
               BadgeMotion::None,
               E::Breathing,
               true};
        break;
    case UpdateService::Installing:
        row = {ui::Role::Info,      tr("正在打开…"),    {}, tr("正在文件管理器中显示安装包…"),
               IconFactory::Kind::Refresh, BadgeMotion::Spin, E::Strong, false};
        break;
    }

    ui::setPlainText(m_current, QStringLiteral("v%1").arg(UpdateService::currentVersion()));
    // In these four phases the pill reads current version, arrow, new version; otherwise the arrow
    // and the new version are hidden.
    const bool offered = phase == UpdateService::Available || phase == UpdateService::Downloading
                         || phase == UpdateService::Ready || phase == UpdateService::Installing;
    m_arrow->setVisible(offered);
    ui::setPlainText(m_newVersion, offered ? row.newVersion : QString());
    m_newVersion->setVisible(offered);
    ui::setPlainText(m_percent, row.percent);
    m_percent->setVisible(!row.percent.isEmpty());
    ui::setPlainToolTip(this, row.toolTip);
    m_clickable = row.clickable;
    setCursor(m_clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setMotion(row.motion);

    const QColor secondary = ui::c(ui::Role::TextSecondary);
    m_accent = ui::c(row.accent);
    // Judged by the resulting colours, not by the role. A neutral icon takes the primary text
    // colour under the pointer while an accent stays as it is, which is why onHoverChanged() has
    // to run applyPhase() again.
    m_neutral = m_accent == secondary;
    setAccent(m_accent, m_neutral);
    setEmphasis(row.emphasis);
    const QColor iconColour = (m_neutral && isHovered()) ? ui::c(ui::Role::TextPrimary) : m_accent;
    m_statusIcon->setIcon(row.icon, iconColour);
    m_arrow->setIcon(IconFactory::Kind::ArrowRight, secondary);

    const QString qss = QStringLiteral("color:%1;background:transparent;font-size:12px;");
    m_current->setStyleSheet(qss.arg(secondary.name()));
    m_newVersion->setStyleSheet(qss.arg(iconColour.name()));
    m_percent->setStyleSheet(qss.arg(iconColour.name()));
}

void UpdateBadge::refreshFromState()
{
    applyPhase(m_phase, -1);
}

void UpdateBadge::setMotion(BadgeMotion motion)
{
    // The reset comes first, whatever motion follows. The old handlers are disconnected so that a
    // former spin cannot go on turning an icon that should now move up and down, and angle and
    // offset return to 0 so that it does not stop tilted.
    m_motion = motion;
    m_motionAnim->stop();
    disconnect(m_motionAnim, nullptr, this, nullptr);
    m_statusIcon->setAngle(0.0);
    m_statusIcon->setOffset(0.0);
    m_statusIcon->update();
    if (motion == BadgeMotion::None)
        return;
    if (motion == BadgeMotion::Spin) {
        m_motionAnim->setDirection(QAbstractAnimation::Forward);
        // 360 degrees looks the same as 0, so with linear easing the endless loop shows no jump;
        // one turn takes 0.9 seconds.
        m_motionAnim->setStartValue(0.0);
        m_motionAnim->setEndValue(360.0);
        m_motionAnim->setDuration(900);
        m_motionAnim->setEasingCurve(QEasingCurve::Linear);
        connect(m_motionAnim, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { m_statusIcon->setAngle(v.toDouble()); });
    } else {
        m_motionAnim->setDirection(QAbstractAnimation::Forward);
        // Pixels of vertical shift, from 1 above the resting place to 2 below it.
        m_motionAnim->setStartValue(-1.0);
        m_motionAnim->setEndValue(2.0);
        m_motionAnim->setDuration(550);
        m_motionAnim->setEasingCurve(QEasingCurve::InOutSine);
        connect(m_motionAnim, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { m_statusIcon->setOffset(v.toDouble()); });
        connect(m_motionAnim, &QAbstractAnimation::currentLoopChanged, this, [this] {
            m_motionAnim->setDirection(m_motionAnim->direction() == QAbstractAnimation::Forward
                                           ? QAbstractAnimation::Backward
                                           : QAbstractAnimation::Forward);
        });
    }
    m_motionAnim->start();
}

void UpdateBadge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_clickable) {
        // In Idle a click asks the service for a check; in the other clickable phases (available,
        // downloading, ready) it opens the dialog. While checking or installing, the press goes to
        // the base class.
        if (m_phase == UpdateService::Idle)
            UpdateService::instance().checkManually();
        else
            UpdateDialog::showOrFocus(this);
        event->accept();
        return;
    }
    ui::TitlebarPill::mousePressEvent(event);
}

void UpdateBadge::onHoverChanged(bool)
{
    refreshFromState();
}

}  // namespace tessary
