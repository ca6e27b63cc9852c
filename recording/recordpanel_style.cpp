// The recording page's look: its style sheet from the current palette, the
// icons redrawn in the theme's colours, the refresh of the kit widgets, and
// the walk through every visual state (for rendering each one).

#include "recording/recordpanel.h"

#include "core/darkflag.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/empty.h"
#include "ui/formrow.h"
#include "ui/iconfactory.h"
#include "ui/kbd.h"
#include "ui/levelmeter.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/qsstemplate.h"
#include "ui/switch.h"

#include <QLabel>

namespace tessary {

namespace {

constexpr int kRadiusBox = 8;
// Half of the 56 px that buildStartBox() fixes for the disc, which makes it a full circle; the two
// must change together.
constexpr int kRadiusDisc = 28;
constexpr int kRadiusSmall = 6;
// chipCaption() sets the same size by hand on the labels it makes. If the two differ, the chip
// lines are wrapped by widths that are not the ones drawn.
constexpr int kFontCaption = 11;
constexpr int kFontName = 13;
constexpr int kFontControl = 12;

}  // namespace

// The rules find their widgets by object name, so renaming a widget loses its look without an
// error. In a chain of arg() calls each one fills the lowest markers still left, so the calls must
// follow the numbering: in the first combo rule the colours take %1 to %3, the radius %4, the font
// size %5 and the focus edge %6.
QString RecordPanel::panelStyleSheet() const
{
    using ui::Role;
    auto col = [](Role r) { return ui::rgba(ui::c(r)); };
    QString qss;
    qss += QStringLiteral("#RecordPanelRoot { background-color: %1; }\n").arg(col(Role::SurfaceBase));
    // Clears the scroll area, its children and its grandchildren, so the root's colour shows
    // through. The child selectors stop there, and deeper widgets keep their own backgrounds.
    qss += QStringLiteral("#RecScroll, #RecScroll > QWidget, #RecScroll > QWidget > QWidget"
                          " { background: transparent; border: none; }\n");
    qss += QStringLiteral("#RecGoBox { background-color: %1; border: 1px solid %2; border-radius: %3px; }\n")
               .arg(col(Role::SurfaceOverlay), col(Role::Border))
               .arg(kRadiusBox);
    qss += QStringLiteral("#RecDisc { background-color: %1; border-radius: %2px; }\n")
               .arg(ui::rgba(ui::soft(Role::Record)))
               .arg(kRadiusDisc);
    qss += QStringLiteral("#RecGoHint, #RecGoKeysLabel, #RecGoKeysPlus, #RecGoPauseText"
                          " { font-size: %1px; color: %2; }\n")
               .arg(kFontCaption)
               .arg(col(Role::TextDisabled));
    qss += QStringLiteral("#RecDeviceHint, #RecUnit { font-size: %1px; color: %2; }\n")
               .arg(kFontCaption)
               .arg(col(Role::TextDisabled));
    // The line on top of a row separates it from the one above. The first row has nothing above
    // it, hence its own name and the rule without a border.
    qss += QStringLiteral("#RecClipRow { border-top: 1px solid %1; }\n").arg(col(Role::BorderSubtle));
    qss += QStringLiteral("#RecClipRowFirst { border: none; }\n");
    qss += QStringLiteral("#RecClipThumb { background-color: %1; border: 1px solid %2; border-radius: %3px; }\n")
               .arg(col(Role::SurfaceSunken), col(Role::Border))
               .arg(kRadiusSmall);
    qss += QStringLiteral("#RecClipName { font-size: %1px; color: %2; }\n").arg(kFontName).arg(col(Role::TextPrimary));
    qss += QStringLiteral("#RecClipMeta { font-size: %1px; color: %2; }\n")
               .arg(kFontCaption)
               .arg(col(Role::TextDisabled));
    // Setting combobox-popup to 0 makes Qt open a plain list instead of a menu-like popup. The
    // focus rule changes only the border's colour, so the control keeps its size when focused.
    qss += QStringLiteral("QComboBox#RecCombo, QComboBox#RecAudioCombo { background-color: %1; color: %2;"
                          " border: 1px solid %3; border-radius: %4px; padding: 4px 8px 4px 10px;"
                          " font-size: %5px; min-width: 168px; combobox-popup: 0; }\n"
                          "QComboBox#RecCombo:focus, QComboBox#RecAudioCombo:focus { border-color: %6; }\n")
               .arg(col(Role::SurfaceOverlay), col(Role::TextPrimary), col(Role::Border))
               .arg(kRadiusSmall)
               .arg(kFontControl)
               .arg(col(Role::AccentEdge));
    // The drop-down list is a view of its own and does not take the box's colours from the rule
    // above, so it is styled separately.
    qss += QStringLiteral("QComboBox#RecCombo QAbstractItemView, QComboBox#RecAudioCombo QAbstractItemView"
                          " { background-color: %1; color: %2; border: 1px solid %3; outline: none;"
                          " selection-background-color: %4; }\n"
                          "QComboBox#RecCombo QAbstractItemView::item, QComboBox#RecAudioCombo QAbstractItemView::item"
                          " { min-height: 22px; padding-left: 8px; }\n")
               .arg(col(Role::SurfaceRaised), col(Role::TextPrimary), col(Role::Border),
                    ui::rgba(ui::soft(Role::BrandPrimary)));
    qss += QStringLiteral("QLineEdit#RecGainEdit { background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 3px 6px 3px 8px;"
                          " font-family: 'JetBrains Mono','Cascadia Code',Consolas,monospace; font-size: %5px;"
                          " max-width: 64px; }\n"
                          "QLineEdit#RecGainEdit:focus { border-color: %6; }\n"
                          "QLineEdit#RecGainEdit:disabled { color: %7; }\n")
               .arg(col(Role::SurfaceOverlay), col(Role::TextPrimary), col(Role::Border))
               .arg(kRadiusSmall)
               .arg(kFontControl)
               .arg(col(Role::AccentEdge), col(Role::TextDisabled));
    return qss;
}

// Colours are baked into the pixmaps, which a style sheet cannot recolour, so they are drawn again
// for each theme. The disc also depends on m_recording and needs this call after that changes.
// Each widget is tested first, so the call is harmless before the page is built.
void RecordPanel::refreshIcons()
{
    using ui::Role;
    const QColor record = ui::detail::darkFlag ? ui::Color::Record : ui::Light::Record;
    if (m_disc) {
        const auto kind = m_recording ? IconFactory::Kind::Pause : IconFactory::Kind::Circle;
        m_disc->setPixmap(IconFactory::make(kind, record, 26).pixmap(26, 26));
    }
    if (m_pauseIcon)
        m_pauseIcon->setPixmap(IconFactory::make(IconFactory::Kind::Pause, ui::c(Role::TextDisabled), 12).pixmap(12, 12));
    if (m_reEnumerate)
        m_reEnumerate->setIcon(IconFactory::make(IconFactory::Kind::Refresh, ui::c(Role::TextPrimary), 13));
    if (m_restore)
        m_restore->setIcon(IconFactory::make(IconFactory::Kind::Undo, ui::c(Role::TextSecondary), 13));
}

// The whole sheet is put together in one place so that refreshTheme() can compare it with the one
// in force. Each combo name styled in panelStyleSheet() also gets its arrow rules here.
QString RecordPanel::composedStyleSheet() const
{
    return panelStyleSheet() + ui::scrollBarQss() + ui::comboArrowQss(QStringLiteral("QComboBox#RecCombo")) +
           ui::comboArrowQss(QStringLiteral("QComboBox#RecAudioCombo"));
}

// The sheet goes first, then whatever it does not cover: icons, and kit widgets that take their
// colours themselves. findChildren() searches the whole tree, so widgets deep inside the cards are
// reached too.
void RecordPanel::refreshTheme()
{
    // The same sheet again would only style every widget once more.
    const QString sheet = composedStyleSheet();
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    refreshIcons();
    for (auto* w : findChildren<ui::FormRow*>())
        w->refreshTheme();
    for (auto* w : findChildren<ui::Card*>())
        w->refreshTheme();
    for (auto* w : findChildren<ui::Button*>())
        w->refreshTheme();
    for (auto* w : findChildren<ui::Segment*>())
        w->refreshTheme();
    for (auto* w : findChildren<ui::Switch*>())
        w->update();
    for (auto* w : findChildren<ui::Badge*>())
        w->refreshTheme();
    for (auto* w : findChildren<ui::Empty*>())
        w->refreshTheme();
    // A key chip is asked for its size again as well as repainted, so the layout around it follows
    // if its size hint has changed.
    for (auto* w : findChildren<ui::Kbd*>()) {
        w->updateGeometry();
        w->update();
    }
    if (m_banner)
        m_banner->refreshTheme();
    if (m_meter)
        m_meter->update();
    // The clip rows are made anew from m_clips instead of being refreshed one by one.
    rebuildClips();
}

// Puts the live panel into one state after another and calls visit after each with the state's
// name, so the caller can render it there and then. An empty visit is allowed: the states are
// still passed through.
int RecordPanel::walkAllVisualStates(const std::function<void(const QString&)>& visit)
{
    auto step = [&visit](const char* name) {
        if (visit)
            visit(QString::fromLatin1(name));
    };
    // Copies of the real state, put back at the end. A state added to the walk needs its value
    // saved here and restored below, and nothing may return in between.
    const QList<Clip> clips = m_clips;
    const bool gifskiFound = m_gifskiFound;
    const QString gifskiVersion = m_gifskiVersion;
    const bool recording = m_recording;
    const bool monitoring = m_monitoring;
    const AudioDevices devices = m_devices;
    const bool trim = m_trimSupported;

    m_clips.clear();
    rebuildClips();
    step("clips:empty");

    // A plain filled thumbnail keeps the sample clips independent of files on disk.
    QPixmap sample(kThumbW, kThumbH);
    sample.fill(ui::c(ui::Role::SurfaceSunken));
    Clip a;
    a.id = 9101;
    a.name = QStringLiteral("walk-mp4.mp4");
    a.format = QStringLiteral("MP4");
    a.sizeText = QStringLiteral("6.4 MB");
    a.dimsText = QStringLiteral("1280 × 720");
    a.durationText = QStringLiteral("00:41");
    a.createdText = QStringLiteral("walk-time");
    a.canTrim = true;
    a.thumb = sample;
    // The samples differ in what a row has to cope with: the first has every text and can be
    // trimmed, the second has no duration and cannot be trimmed, the third has no dimensions.
    Clip b = a;
    b.id = 9102;
    b.name = QStringLiteral("walk-gif.gif");
    b.format = QStringLiteral("GIF");
    b.durationText.clear();
    b.canTrim = false;
    Clip c = a;
    c.id = 9103;
    c.name = QStringLiteral("walk-nodim.mp4");
    c.dimsText.clear();
    c.durationText = QStringLiteral("01:27");
    setClips({a, b, c});
    step("clips:three");

    setRecordingState(true);
    step("recording:on");
    setRecordingState(false);
    step("recording:off");

    setMonitoring(true);
    // Set after monitoring is on and before the visit, so the meter has a level to show.
    setAudioLevel(0.7);
    step("monitor:on");
    setMonitoring(false);
    step("monitor:off");

    setGifskiInfo(true, QStringLiteral("1.32.0"));
    step("gifski:found");
    setGifskiInfo(false, QString());
    step("gifski:missing");

    setAudioDevices(AudioDevices());
    step("devices:unknown");

    // The sample clips are still in the list, and two of them can be trimmed, so the missing
    // support has rows to show on.
    setVideoTrimSupported(false);
    step("trim:unsupported");

    // Restored through the same setters, so the widgets follow the values. The clips come last,
    // when trim support already has its real value again.
    setVideoTrimSupported(trim);
    setAudioDevices(devices);
    setGifskiInfo(gifskiFound, gifskiVersion);
    setMonitoring(monitoring);
    setRecordingState(recording);
    setClips(clips);
    // Must equal the number of step() calls above.
    return 10;
}

}  // namespace tessary
