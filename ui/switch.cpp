/*
 * Draws an on/off switch by hand and builds a single-choice row from checkable buttons. In the
 * switch, both ways of changing the state end in followState(), which animates m_position;
 * paintEvent() combines that position with the checked state. In the row, clicks and direct calls
 * meet in setCurrentIndex(), which keeps the checked button, m_current and the icon tints in step.
 */
#include "ui/switch.h"

#include "ui/keyboardaccess.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace tessary::ui {

namespace {
constexpr int kSwitchW = 36;
constexpr int kSwitchH = 20;

const char kSegmentQss[] =
    "#TvSegment{background-color:@surfaceSunken@;border:1px solid @border@;"
    "border-radius:@radiusControl@px;}"
    "#TvSegment QPushButton{background:transparent;border:1px solid transparent;"
    "border-radius:@radiusSm@px;color:@textSecondary@;font-size:@fontSmall@px;"
    "padding:0px @itemPadX@px;}"
    "#TvSegment QPushButton:hover{color:@textPrimary@;}"
    "#TvSegment QPushButton:checked{background-color:@surfaceRaised@;border:1px solid @border@;"
    "color:@textPrimary@;}";
}  // namespace

Switch::Switch(QWidget* parent) : QPushButton(parent)
{
    ensureKeyboardAccess();
    setObjectName(QStringLiteral("TvSwitch"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSwitchW, kSwitchH);
    setFlat(true);
    setText(QString());
    setFocusPolicy(Qt::StrongFocus);

    m_knob = new QVariantAnimation(this);
    m_knob->setDuration(180);
    QEasingCurve spring(QEasingCurve::BezierSpline);
    // The first control point lies above 1, so the knob runs about a tenth past its target and
    // settles back. At a position of 1.1 the on knob ends at 16 * 1.1 + 2 + 16 = 35.6, still
    // inside the 36 px width.
    spring.addCubicBezierSegment(QPointF(0.34, 1.56), QPointF(0.64, 1.0), QPointF(1.0, 1.0));
    m_knob->setEasingCurve(spring);
    connect(m_knob, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toDouble();
        update();
    });
    subscribeTheme(this, [this] { update(); });
}

// setChecked() calls this whatever the signals; a click goes through
// nextCheckState() instead.
void Switch::checkStateSet()
{
    QPushButton::checkStateSet();
    followState();
}

void Switch::nextCheckState()
{
    QPushButton::nextCheckState();
    followState();
}

void Switch::followState()
{
    const double target = isChecked() ? 1.0 : 0.0;
    // A run already heading for the target is left alone, as is a knob at rest on it; restarting
    // would stretch the movement each time the same state is set again.
    const bool heading = m_knob->state() == QAbstractAnimation::Running && m_knob->endValue().toDouble() == target;
    if (heading || (m_knob->state() != QAbstractAnimation::Running && m_position == target))
        return;
    // From where the knob is now, so a quick second toggle turns it round.
    m_knob->stop();
    m_knob->setStartValue(m_position);
    m_knob->setEndValue(target);
    m_knob->start();
}

QSize Switch::sizeHint() const
{
    return QSize(kSwitchW, kSwitchH);
}

QSize Switch::minimumSizeHint() const
{
    return sizeHint();
}

QColor Switch::trackColor() const
{
    return isChecked() ? c(Role::BrandPrimary) : c(Role::SurfaceSunken);
}

QColor Switch::knobColor() const
{
    return isChecked() ? c(Role::SurfaceBase) : offEdgeColor();
}

QColor Switch::offEdgeColor()
{
    return c(Role::TextSecondary);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        p.setOpacity(0.45);
    const qreal w = width();
    const qreal h = height();
    const bool on = isChecked();

    QRectF track;
    if (on) {
        track = QRectF(0, 0, w, h);
        p.setPen(Qt::NoPen);
    } else {
        // A 1.5 px pen is centred on its path, so the inset of 0.75 keeps the whole outline inside
        // the widget.
        track = QRectF(0.75, 0.75, w - 1.5, h - 1.5);
        p.setPen(QPen(offEdgeColor(), 1.5));
    }
    p.setBrush(trackColor());
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const qreal d = on ? 16 : 12;
    // The knob's centre is 16 * m_position + 10 in both states (2 + 8 on, 4 + 6 off), so the
    // change of size at a toggle does not make it jump. At rest it spans 4 to 16 when off and 18
    // to 34 when on.
    const qreal x = 16 * m_position + (on ? 2 : 4);
    p.setPen(Qt::NoPen);
    p.setBrush(knobColor());
    p.drawEllipse(QRectF(x, (h - d) / 2, d, d));

    if (hasFocus()) {
        const QRectF ring(1, 1, w - 2, h - 2);
        p.setOpacity(1.0);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c(Role::AccentEdge), 2));
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

Segment::Segment(QWidget* parent) : QFrame(parent)
{
    ensureKeyboardAccess();
    setObjectName(QStringLiteral("TvSegment"));
    setAttribute(Qt::WA_StyledBackground, true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // idClicked comes from clicks only, so the setChecked() in setCurrentIndex() does not lead
    // back here.
    connect(m_group, &QButtonGroup::idClicked, this, &Segment::setCurrentIndex);
    refreshTheme();
    subscribeTheme(this, [this] { refreshTheme(); });
}

void Segment::addItem(const QString& text, std::optional<IconFactory::Kind> icon, const char* key)
{
    auto* b = new QPushButton(text, this);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(24);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAccessibleName(text);
    if (key)
        b->setObjectName(QString::fromLatin1(key));
    if (icon)
        b->setIconSize(QSize(13, 13));
    // The button's id is its index in m_buttons and m_icons. Both lists must have the item before
    // setCurrentIndex() or refreshTheme() runs, as these check the range and read them by index.
    const int id = m_buttons.size();
    m_buttons << b;
    m_icons << icon;
    m_group->addButton(b, id);
    m_layout->addWidget(b);
    // The first item becomes the current one, which emits currentIndexChanged(0) to whoever is
    // already connected.
    if (m_current == -1)
        setCurrentIndex(0);
    else
        refreshTheme();
}

// An index out of range is ignored, so -1 does not clear the choice. m_current is set before
// refreshTheme(), which tints by it, and the signal goes out last and only for a real change,
// whether a click or a call caused it.
void Segment::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    const int old = m_current;
    m_current = index;
    m_buttons.at(index)->setChecked(true);
    refreshTheme();
    if (index != old)
        Q_EMIT currentIndexChanged(index);
}

QPushButton* Segment::itemAt(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void Segment::refreshTheme()
{
    QssTemplate sheet(kSegmentQss);
    QString text = sheet.fillTokens();
    // fillTokens() leaves what is outside its vocabulary, so the padding token of this sheet is
    // filled here.
    text.replace(QLatin1String("@itemPadX@"), QLatin1String("12"), Qt::CaseSensitive);
    setStyleSheet(text);
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (!m_icons.at(i))
            continue;
        // The sheet's colours do not reach an icon's pixels, so each icon is made again in the
        // colour its text has.
        const QColor color = c(i == m_current ? Role::TextPrimary : Role::TextSecondary);
        m_buttons.at(i)->setIcon(IconFactory::make(*m_icons.at(i), color, 13));
    }
}

}  // namespace tessary::ui
