/*
 * Shows one offered version and drives its download from a single window. The constructor builds
 * the widgets once; after that applyPhase() rewrites the icon, progress area and three buttons for
 * the phase the update service reports, and applyStats() fills in the figures between phase
 * changes. Clicks go the other way: each handler reads the service's current phase, because the
 * same button means something else in each, and calls the service, whose signals then bring the
 * new state back. The service outlives the window, so the window holds no download state beyond
 * what its widgets display.
 */
#include "shell/updatedialog.h"

#include "core/desktopintegration.h"
#include "core/displayformats.h"
#include "ui/button.h"
#include "ui/markdown.h"
#include "ui/palette.h"
#include "ui/plaintext.h"
#include "ui/qsstemplate.h"
#include "ui/scrollbody.h"
#include "ui/titlebar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace tessary {

namespace {
// A QPointer, so it turns null by itself when the closed dialog is deleted, and the next
// showOrFocus() builds a new one instead of touching a dead window.
QPointer<UpdateDialog> s_updateDialog;
// Joins the parts of both the date and size line and the transfer figures.
const QString kMetaJoin = QStringLiteral("  ·  ");
}  // namespace

// Starts in the brand colour so that a paint before the first applyPhase() has a valid colour.
VersionHeadIcon::VersionHeadIcon(QWidget* parent) : QWidget(parent), m_colour(ui::c(ui::Role::BrandBright)) {}

// applyPhase() passes the same icon for every new percentage, so an unchanged pair returns early
// and costs no repaint.
void VersionHeadIcon::setIcon(IconFactory::Kind kind, const QColor& colour)
{
    if (kind == m_kind && colour == m_colour)
        return;
    m_kind = kind;
    m_colour = colour;
    update();
}

// Paints a faint square in the icon's own colour, then the icon over it, so that one colour sets
// both.
void VersionHeadIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor tint = m_colour;
    // 36 of 255 is about 14 % opacity; the copy keeps m_colour itself opaque for the icon drawn
    // below.
    tint.setAlpha(36);
    p.setBrush(tint);
    p.drawRoundedRect(rect(), 10, 10, Qt::AbsoluteSize);
    // Centres a 20 pixel square: in the 40 by 40 widget the dialog makes, it starts at (10, 10).
    const QRect square((width() - 20) / 2, (height() - 20) / 2, 20, 20);
    IconFactory::make(m_kind, m_colour, 24).paint(&p, square, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// Picks the coarsest wording that still helps: 45 gives seconds only, 125 gives 2 minutes 5
// seconds, 120 gives 2 minutes without a seconds part, and 3600 or more gives just "over an hour".
// The service reports an unknown time as -1, which becomes an empty text that applyStats() leaves
// out.
QString updateEtaText(qint64 etaSeconds)
{
    if (etaSeconds < 0)
        return {};
    if (etaSeconds <= 59)
        return QObject::tr("剩 %1 秒").arg(etaSeconds);
    if (etaSeconds >= 3600)
        return QObject::tr("剩 >1 小时");
    const qint64 m = etaSeconds / 60;
    const qint64 s = etaSeconds % 60;
    if (s != 0)
        return QObject::tr("剩 %1 分 %2 秒").arg(m).arg(s);
    return QObject::tr("剩 %1 分").arg(m);
}

// Reads the whole offer from the service at the moment of opening, so callers need no update data,
// only a parent or null.
void UpdateDialog::showOrFocus(QWidget* parent)
{
    UpdateService& svc = UpdateService::instance();
    if (svc.latestVersion().isEmpty())
        return;
    // One window at most: a second request brings the open one forward and leaves its contents and
    // any running download display alone.
    if (s_updateDialog) {
        s_updateDialog->raise();
        s_updateDialog->activateWindow();
        return;
    }
    auto* dialog = new UpdateDialog(svc.latestVersion(), svc.notes(), svc.downloadUrl(), svc.pubDate(), parent);
    // Closing deletes the dialog, which also empties s_updateDialog; nobody else has to free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    s_updateDialog = dialog;
    // Opens on the screen the mouse is on, since the request may come from the tray with no parent
    // window to centre on. screenAt() returns null when the cursor is on no screen, hence the
    // fallback.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The available area leaves out taskbars and docks. The size is already fixed by the
        // constructor, so width() and height() are right before the first show().
        const QPoint centre = screen->availableGeometry().center();
        dialog->move(centre.x() - dialog->width() / 2, centre.y() - dialog->height() / 2);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

UpdateDialog* UpdateDialog::current()
{
    return s_updateDialog.data();
}

// Builds every widget before connecting to the service, because the slots write to all of them.
// The version and address are kept for the skip and download buttons; the notes, date and size are
// only turned into labels here.
UpdateDialog::UpdateDialog(const QString& version, const QString& notes, const QString& downloadUrl,
                           const QString& pubDate, QWidget* parent)
    : FramelessDialog(parent), m_downloadUrl(downloadUrl), m_version(version)
{
    setObjectName(QStringLiteral("UpdateDialog"));
    setFixedSize(440, 380);

    QVBoxLayout* root = rootLayout();
    m_titleBar = addTitleBar(tr("发现新版本"));

    auto* content = new QVBoxLayout;
    content->setContentsMargins(20, 18, 20, 16);
    content->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    m_headIcon = new VersionHeadIcon(this);
    m_headIcon->setFixedSize(40, 40);
    // Lets mouse events pass through the icon to what lies beneath it.
    m_headIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(m_headIcon, 0, Qt::AlignTop);
    auto* headText = new QVBoxLayout;
    headText->setSpacing(2);
    m_headTitle = new QLabel(this);
    m_headTitle->setObjectName(QStringLiteral("HeadTitle"));
    // The version comes from the manifest, so it is set as plain text and cannot bring markup into
    // the label.
    ui::setPlainText(m_headTitle, tr("Tessary %1 已发布").arg(version));
    m_headMeta = new QLabel(this);
    m_headMeta->setObjectName(QStringLiteral("HeadMeta"));
    QStringList meta{tr("当前版本 v%1").arg(UpdateService::currentVersion())};
    // Keeps the day of an ISO date: "2030-01-02T08:00:00Z" shows as "2030-01-02". A manifest
    // without a date drops the part and its separator.
    if (!pubDate.isEmpty())
        meta << tr("发布于 %1").arg(pubDate.left(10));
    // The service reports 0 when the manifest gives no usable size, and then no size is shown.
    const qint64 size = UpdateService::instance().packageSize();
    if (size > 0)
        meta << bytesize::forDisplay(size);
    ui::setPlainText(m_headMeta, meta.join(kMetaJoin));
    headText->addWidget(m_headTitle);
    headText->addWidget(m_headMeta);
    head->addLayout(headText, 1);
    content->addLayout(head);
    content->addSpacing(16);

    auto* progBlock = new QWidget(this);
    // The height is fixed, so the notes below do not jump when the labels and the bar inside are
    // hidden or shown. The bar and the gap above it take 12 of the 30 pixels, which leaves 18 for
    // the text row.
    progBlock->setFixedHeight(30);
    auto* progLayout = new QVBoxLayout(progBlock);
    progLayout->setContentsMargins(0, 0, 0, 0);
    progLayout->setSpacing(6);
    auto* progRow = new QHBoxLayout;
    progRow->setContentsMargins(0, 0, 0, 0);
    m_progText = new QLabel(progBlock);
    m_progText->setObjectName(QStringLiteral("ProgText"));
    m_progText->setTextFormat(Qt::PlainText);
    m_progStat = new QLabel(progBlock);
    m_progStat->setObjectName(QStringLiteral("ProgStat"));
    m_progStat->setTextFormat(Qt::PlainText);
    m_progStat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progRow->addWidget(m_progText);
    progRow->addStretch();
    progRow->addWidget(m_progStat);
    progLayout->addLayout(progRow);
    m_progress = new QProgressBar(progBlock);
    // The bar's range is the percentage that the service sends with its phase signal.
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    progLayout->addWidget(m_progress);
    content->addWidget(progBlock);
    content->addSpacing(16);

    auto* section = new QLabel(tr("更新内容"), this);
    section->setObjectName(QStringLiteral("SectionTitle"));
    content->addWidget(section);
    content->addSpacing(6);

    ui::ScrollBodySpec notesSpec;
    notesSpec.margins = QMargins(0, 0, 6, 0);
    notesSpec.spacing = 4;
    // buildNotes() adds its rows to this column, so it has to be set first.
    m_notesLayout = ui::addScrollBody(content, notesSpec).column;
    buildNotes(notes);
    content->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The buttons start without text; applyPhase() supplies the label, icon and enabled state of
    // each phase.
    m_left = new ui::Button(QString(), ui::Button::Variant::Ghost, this);
    m_left->setObjectName(QStringLiteral("UpdateLeftButton"));
    m_middle = new ui::Button(QString(), ui::Button::Variant::Default, this);
    m_middle->setObjectName(QStringLiteral("UpdateMiddleButton"));
    m_right = new ui::Button(QString(), ui::Button::Variant::Primary, this);
    m_right->setObjectName(QStringLiteral("UpdateRightButton"));
    buttons->addWidget(m_left);
    buttons->addStretch();
    buttons->addWidget(m_middle);
    buttons->addWidget(m_right);
    content->addLayout(buttons);
    root->addLayout(content, 1);

    // The dialog is the context object of each connection, so its deletion disconnects them while
    // the service lives on.
    UpdateService& svc = UpdateService::instance();
    connect(&svc, &UpdateService::phaseChanged, this,
            [this](UpdateService::Phase phase, int pct) { applyPhase(phase, pct); });
    connect(&svc, &UpdateService::downloadStats, this, &UpdateDialog::applyStats);
    connect(&svc, &UpdateService::downloadFailed, this, [this](const QString& reason) {
        // The service has already gone back to Available when it reports a failure. Applying that
        // phase first is still needed for the line below: applyPhase() hides the progress text, so
        // in the reverse order the reason would vanish.
        applyPhase(UpdateService::Available, -1);
        showProgressLine(tr("下载失败：%1").arg(reason), true);
    });
    connect(&svc, &UpdateService::downloadCanceled, this, [this] {
        // Same order as for a failure: reset the view, then show the line that the reset would
        // hide.
        applyPhase(UpdateService::Available, -1);
        showProgressLine(tr("已取消下载"), false);
    });
    connect(m_left, &QPushButton::clicked, this, &UpdateDialog::onLeftClicked);
    connect(m_middle, &QPushButton::clicked, this, &UpdateDialog::onMiddleClicked);
    connect(m_right, &QPushButton::clicked, this, &UpdateDialog::onActionClicked);
    // The phase's button colours come from the theme too.
    setRestyle([this] {
        applyThemeQss();
        // Reapplies the current phase without a percentage: -1 leaves the bar's value alone, and
        // during a download the button shows its text without a number until the next progress
        // signal.
        applyPhase(UpdateService::instance().phase(), -1);
    });
}

// Puts a one-line outcome where the download text normally stands. The red colour is a style sheet
// on the label itself, which wins over the dialog's, and it stays until applyPhase() clears it; so
// call applyPhase() before this, as both callers do.
void UpdateDialog::showProgressLine(const QString& text, bool danger)
{
    if (danger)
        m_progText->setStyleSheet(
            QStringLiteral("color:%1;font-size:11px;").arg(ui::c(ui::Role::Danger).name(QColor::HexRgb)));
    ui::setPlainText(m_progText, text);
    m_progText->show();
}

// Sets each visible part afresh rather than relying on the phase before, apart from the progress
// area in Installing, which is left as Ready showed it. A pct of -1 means no percentage is known.
void UpdateDialog::applyPhase(UpdateService::Phase phase, int pct)
{
    // m_right is the last widget created that this method uses, so once it exists the others do
    // too; a call during construction is ignored.
    if (!m_right)
        return;
    // Drops the red of an earlier failure, so the label follows the dialog's style sheet again.
    m_progText->setStyleSheet(QString());
    UpdateService& svc = UpdateService::instance();
    switch (phase) {
    case UpdateService::Idle:
    case UpdateService::Checking:
    case UpdateService::Available:
        m_headIcon->setIcon(IconFactory::Kind::Download, ui::c(ui::Role::BrandBright));
        m_progress->hide();
        // Returns the hidden bar to zero, so a second download does not open with the first one's
        // progress.
        m_progress->setValue(0);
        m_progText->hide();
        m_progStat->hide();
        m_left->show();
        m_left->clearLeadingIcon();
        m_left->setText(tr("跳过此版本"));
        m_middle->show();
        m_middle->setVariant(ui::Button::Variant::Default);
        m_middle->setText(tr("稍后再说"));
        // An offer without an address can be read and skipped but not downloaded.
        m_right->setEnabled(!m_downloadUrl.isEmpty());
        m_right->setLeadingIcon(IconFactory::Kind::Download);
        m_right->setText(tr("立即下载"));
        break;
    case UpdateService::Downloading:
        m_headIcon->setIcon(IconFactory::Kind::Download, ui::c(ui::Role::BrandBright));
        m_progress->show();
        if (pct >= 0)
            m_progress->setValue(pct);
        m_progText->setText(tr("正在下载安装包…"));
        m_progText->show();
        // Fills in the figures at once from the service's fields instead of waiting for the next
        // statistics signal. At the very start all are zero, so applyStats() hides the label.
        applyStats(svc.downloadReceived(), svc.downloadTotal(), svc.downloadBytesPerSec(),
                   svc.downloadEtaSeconds());
        m_left->hide();
        m_middle->show();
        m_middle->setVariant(ui::Button::Variant::Danger);
        m_middle->setText(tr("取消下载"));
        // The main button only displays progress here; cancelling is the middle button's job.
        m_right->setEnabled(false);
        m_right->clearLeadingIcon();
        m_right->setText(pct >= 0 ? tr("下载中 %1%").arg(pct) : tr("下载中…"));
        break;
    case UpdateService::Ready:
        m_headIcon->setIcon(IconFactory::Kind::CircleCheck, ui::c(ui::Role::Success));
        m_progress->show();
        m_progress->setValue(100);
        // Nothing installs itself here: the hand-off shows the package in the file manager.
        m_progText->setText(tr("下载完成，点「显示安装包」后请手动安装"));
        m_progText->show();
        // By now the service has replaced its total with the size of the finished file, so this is
        // right even if the server never announced one.
        m_progStat->setText(bytesize::forDisplay(svc.downloadTotal()));
        m_progStat->show();
        m_left->show();
        m_left->setLeadingIcon(IconFactory::Kind::Folder);
        m_left->setText(tr("打开所在文件夹"));
        m_middle->show();
        m_middle->setVariant(ui::Button::Variant::Default);
        m_middle->setText(tr("稍后再说"));
        m_right->setEnabled(true);
        m_right->setLeadingIcon(IconFactory::Kind::Refresh);
        m_right->setText(tr("显示安装包"));
        break;
    case UpdateService::Installing:
        m_headIcon->setIcon(IconFactory::Kind::CircleCheck, ui::c(ui::Role::Success));
        m_left->hide();
        m_middle->hide();
        // Disabled so that a second click cannot ask for the folder while the first request is
        // being carried out.
        m_right->setEnabled(false);
        m_right->clearLeadingIcon();
        m_right->setText(tr("正在打开文件夹…"));
        break;
    }
}

// Builds the line from whatever is known. With a total it reads "received / total"; without one,
// just the received size; speed and time left are added when available, and with no part at all
// the label is hidden.
void UpdateDialog::applyStats(qint64 received, qint64 total, double bytesPerSec, qint64 etaSeconds)
{
    // Figures that arrive outside a download must not overwrite the file size shown in Ready or
    // reveal the hidden label.
    if (UpdateService::instance().phase() != UpdateService::Downloading)
        return;
    QStringList parts;
    if (total > 0)
        parts << QStringLiteral("%1 / %2").arg(bytesize::forDisplay(received), bytesize::forDisplay(total));
    else if (received > 0)
        parts << bytesize::forDisplay(received);
    if (bytesPerSec > 0)
        parts << QStringLiteral("%1/s").arg(bytesize::forDisplay(static_cast<qint64>(bytesPerSec)));
    const QString eta = updateEtaText(etaSeconds);
    if (!eta.isEmpty())
        parts << eta;
    m_progStat->setText(parts.join(kMetaJoin));
    m_progStat->setVisible(!parts.isEmpty());
}

// Adds a row per parsed line: a heading spans the full width, anything else gets a bullet. Called
// once from the constructor; a second call would append to the rows already there.
void UpdateDialog::buildNotes(const QString& notes)
{
    // Release notes are Markdown from the manifest, a line at a time: shown
    // rendered, with anything else in them (HTML, pictures, links) as text.
    const QList<ui::NoteLine> lines = ui::releaseNoteLines(notes);
    if (lines.isEmpty()) {
        auto* none = new QLabel(tr("（暂无更新说明）"));
        none->setObjectName(QStringLiteral("NoteItem"));
        none->setWordWrap(true);
        m_notesLayout->addWidget(none);
        m_notesLayout->addStretch();
        return;
    }
    for (const ui::NoteLine& line : lines) {
        auto* label = new QLabel;
        label->setObjectName(line.heading ? QStringLiteral("NoteHeading") : QStringLiteral("NoteItem"));
        label->setTextFormat(Qt::RichText);
        // The text is treated as rich text, so it must be the html that releaseNoteLines()
        // produced, never a raw line of the manifest.
        label->setText(line.html);
        label->setWordWrap(true);
        // Its first line beside its bullet, whatever height the row gets.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Together with the selection-only interaction flag below, this keeps text in the notes
        // from opening anything when clicked, while it can still be copied.
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Gives screen readers the line without its markup.
        label->setAccessibleName(line.plain);
        if (line.heading) {
            m_notesLayout->addWidget(label);
            continue;
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->setContentsMargins(2, 0, 0, 0);
        auto* dotColumn = new QVBoxLayout;
        // The top margin moves the small dot down from the row's edge to about the middle of the
        // first text line; the stretch below holds it there when the text wraps.
        dotColumn->setContentsMargins(0, 7, 0, 0);
        auto* dot = new QLabel;
        dot->setObjectName(QStringLiteral("NoteDot"));
        dot->setFixedSize(3, 3);
        dotColumn->addWidget(dot);
        dotColumn->addStretch();
        row->addLayout(dotColumn);
        row->addWidget(label, 1);
        m_notesLayout->addLayout(row);
    }
    // Takes up the spare height, so a few short lines stay together at the top.
    m_notesLayout->addStretch();
}

// Fills the colours of the current theme into a template. Run it again after a theme change, since
// the finished sheet holds fixed colour values.
void UpdateDialog::applyThemeQss()
{
    static const QString kTemplate = QStringLiteral(
        "QDialog#UpdateDialog{background-color:@bg;border:1px solid @border;}"
        "QLabel{color:@text2;background:transparent;}"
        "QLabel#HeadTitle{color:@text1;font-size:15px;}"
        "QLabel#HeadMeta{color:@text3;font-size:11px;}"
        "QLabel#SectionTitle{color:@text2;font-size:12px;font-weight:bold;}"
        "QLabel#NoteItem{color:@text2;font-size:12px;}"
        "QLabel#NoteHeading{color:@text1;font-size:12px;font-weight:bold;padding-top:4px;}"
        "QLabel#NoteDot{background:@text3;border-radius:1px;}"
        "QLabel#ProgText{color:@text3;font-size:11px;}"
        "QLabel#ProgStat{color:@text3;font-size:11px;}"
        "QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget"
        "{background:transparent;border:none;}"
        "@scroll@"
        "QProgressBar{background:@sunken;border:none;border-radius:3px;height:6px;text-align:center;}"
        "QProgressBar::chunk{background:@primary;border-radius:3px;}");
    auto hex = [](ui::Role role) { return ui::c(role).name(QColor::HexRgb); };
    // Works on a copy, so the static template keeps its placeholders for the next theme.
    QString qss = kTemplate;
    qss.replace(QLatin1String("@bg"), hex(ui::Role::SurfaceBase))
        .replace(QLatin1String("@border"), hex(ui::Role::Border))
        .replace(QLatin1String("@text1"), hex(ui::Role::TextPrimary))
        .replace(QLatin1String("@text2"), hex(ui::Role::TextSecondary))
        .replace(QLatin1String("@text3"), hex(ui::Role::TextDisabled))
        .replace(QLatin1String("@sunken"), hex(ui::Role::SurfaceSunken))
        .replace(QLatin1String("@primary"), hex(ui::Role::BrandPrimary))
        .replace(QLatin1String("@scroll@"), ui::scrollBarQss());
    // Set on the dialog, so it reaches the child widgets too; the selectors use the object names
    // given in the constructor and in buildNotes(), and both sides must change together.
    setStyleSheet(qss);
}

// In Ready this shows the file and leaves the window open. In any other phase it records the
// version as skipped, which silences the start-up check's offer of it but not a manual check's,
// and closes.
void UpdateDialog::onLeftClicked()
{
    UpdateService& svc = UpdateService::instance();
    if (svc.phase() == UpdateService::Ready) {
        if (!svc.downloadedPath().isEmpty())
            revealFileInManager(svc.downloadedPath());
        return;
    }
    svc.skipVersion(m_version);
    reject();
}

// Cancelling leaves the window open: the service's downloadCanceled signal returns it to the
// offer. Otherwise this is "later", which closes the window and records nothing, so the version
// can be offered again.
void UpdateDialog::onMiddleClicked()
{
    UpdateService& svc = UpdateService::instance();
    if (svc.phase() == UpdateService::Downloading) {
        svc.cancelDownload();
        return;
    }
    reject();
}

// Asks the service for its phase instead of trusting the button's state, because this is a public
// slot that can be called without a click. During a download it does nothing.
void UpdateDialog::onActionClicked()
{
    UpdateService& svc = UpdateService::instance();
    switch (svc.phase()) {
    case UpdateService::Downloading:
        return;
    case UpdateService::Ready:
        svc.installAndRestart();
        return;
    default:
        if (!m_downloadUrl.isEmpty())
            svc.downloadUpdate();
        return;
    }
}

}  // namespace tessary
