// The recording page's list of recent recordings: the card, one row per
// clip with its painted duration badge, and the empty state.

#include "recording/recordpanel.h"

#include "ui/button.h"
#include "ui/card.h"
#include "ui/empty.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/plaintext.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Draws the duration onto a copy, so the pixmap held in the Clip stays as the owner gave it. The
// fixed coordinates suit a thumbnail of kThumbW by kThumbH (72 by 40) logical pixels and have to
// change together with those constants. The caller skips null pixmaps.
QPixmap withDurationBadge(const QPixmap& thumb, const QString& duration, const QFont& labelFont)
{
    QPixmap out = thumb.copy();
    out.setDevicePixelRatio(thumb.devicePixelRatio());
    // A clip without a duration gets the plain copy, with no empty badge in its corner.
    if (duration.isEmpty())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = labelFont;
    f.setPixelSize(11);
    p.setFont(f);
    const QRect text = QFontMetrics(f).boundingRect(duration);
    const int w = text.width();
    const int h = text.height();
    // Both corners belong to a QRect built from two points, so the badge is w + 8 wide and h + 2
    // high. A text of 24 by 9 spans (37, 26) to (68, 36), which is 32 by 11, and leaves 3 pixels
    // free at the right and bottom of the 72 by 40 box.
    const QRect badge(QPoint(61 - w, 35 - h), QPoint(68, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Color::SurfaceGlass);
    p.drawRoundedRect(badge, 3, 3);
    p.setPen(ui::Color::TextPrimary);
    p.drawText(badge, Qt::AlignCenter, duration);
    return out;
}

}  // namespace

// Builds only the frame of the card. The rows, the count text and the choice between list and
// empty state come from rebuildClips(), which needs the members set here.
QWidget* RecordPanel::buildClipsCard()
{
    auto* card = new ui::Card(this);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    auto* title = new QLabel(tr("最近录像"), card);
    title->setObjectName(QStringLiteral("TvCardTitle"));
    m_clipCount = new QLabel(card);
    m_clipCount->setObjectName(QStringLiteral("TvCardSub"));
    auto* all = new ui::Button(tr("在历史里查看全部"), ui::Button::Variant::Ghost, card);
    all->setSizeVariant(ui::Button::SizeVariant::Small);
    all->setAccessibleName(tr("在历史里查看全部录屏"));
    connect(all, &QPushButton::clicked, this, [this] { Q_EMIT openHistoryRequested(); });
    head->addWidget(title);
    head->addWidget(m_clipCount);
    head->addStretch(1);
    head->addWidget(all);
    card->body()->addLayout(head);

    m_clipList = new QWidget(card);
    m_clipListLayout = new QVBoxLayout(m_clipList);
    m_clipListLayout->setContentsMargins(0, 0, 0, 0);
    // The rows carry their own 8 pixel margins above and below, so the list adds no gap.
    m_clipListLayout->setSpacing(0);
    card->body()->addWidget(m_clipList);

    m_clipEmpty = new ui::Empty(card);
    m_clipEmpty->setIcon(IconFactory::Kind::Video);
    m_clipEmpty->setTitle(tr("还没有录过屏"));
    m_clipEmpty->setText(
        tr("选好「录制范围」与「输出格式」，按下「开始录制」就开始录。录完的片子会进历史库，也会回到这里 —— 就地可播、可剪、可导出。"));
    card->body()->addWidget(m_clipEmpty);
    return card;
}

// Throws all rows away and makes them anew from m_clips. Before the card is built there is no
// layout and the call does nothing; that one check covers the other list widgets too, as
// buildClipsCard() sets them all.
void RecordPanel::rebuildClips()
{
    if (!m_clipListLayout)
        return;
    while (QLayoutItem* item = m_clipListLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Detaching takes the old row off the page at once, while deleteLater() keeps it alive
            // until control is back in the event loop. The owner may answer a row button's signal
            // with a new list, and that button must outlive its own click handler.
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting the item does not delete its widget,
        // so both are released separately.
        delete item;
    }
    for (int i = 0; i < m_clips.size(); ++i) {
        QFrame* row = makeClipRow(m_clips.at(i));
        // Replaces the name makeClipRow() gave, so that a style sheet can tell the first row from
        // the others.
        row->setObjectName(i == 0 ? QStringLiteral("RecClipRowFirst") : QStringLiteral("RecClipRow"));
        m_clipListLayout->addWidget(row);
    }
    m_clipList->setVisible(!m_clips.isEmpty());
    m_clipEmpty->setVisible(m_clips.isEmpty());
    m_clipCount->setText(m_clips.isEmpty() ? tr("还没有录过屏") : tr("%1 段").arg(m_clips.size()));
    refreshStatus();
}

// Returns the row without a parent; rebuildClips() gives it one by adding it to the list layout.
// The row is a snapshot of the clip, so a changed clip shows only after a rebuild.
QFrame* RecordPanel::makeClipRow(const Clip& clip)
{
    using ui::Role;
    auto* row = new QFrame;
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setObjectName(QStringLiteral("RecClipRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(12);

    auto* thumb = new QLabel(row);
    thumb->setObjectName(QStringLiteral("RecClipThumb"));
    // The box keeps its size even without a picture, so the names of all rows start at the same
    // place.
    thumb->setFixedSize(kThumbW, kThumbH);
    thumb->setAlignment(Qt::AlignCenter);
    if (!clip.thumb.isNull())
        thumb->setPixmap(withDurationBadge(clip.thumb, clip.durationText, thumb->font()));
    h->addWidget(thumb);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line1 = new QHBoxLayout;
    line1->setContentsMargins(0, 0, 0, 0);
    line1->setSpacing(8);
    auto* name = new QLabel(row);
    name->setObjectName(QStringLiteral("RecClipName"));
    // The style sheet sets the name's size; elide with that font.
    QFont nameFont = name->font();
    nameFont.setPixelSize(13);
    // Eliding in the middle keeps both ends of a long name, and with them the file extension. The
    // tooltip below holds the path, or the full name if there is no path.
    ui::setPlainText(name, QFontMetrics(nameFont).elidedText(clip.name, Qt::ElideMiddle, kNameMaxPx));
    ui::setPlainToolTip(name, clip.path.isEmpty() ? clip.name : clip.path);
    line1->addWidget(name);
    auto* badge = new ui::Badge(clip.format, clip.format == QLatin1String("GIF") ? ui::Tone::Brand : ui::Tone::Info,
                                row);
    badge->setTextFormat(Qt::PlainText);
    line1->addWidget(badge);
    line1->addStretch(1);
    column->addLayout(line1);
    QStringList meta;
    // Empty pieces are left out before joining, so no separator stands alone: with the size
    // missing, dimensions and creation time are joined by a single one.
    for (const QString& t : {clip.dimsText, clip.sizeText, clip.createdText}) {
        if (!t.isEmpty())
            meta << t;
    }
    auto* metaLabel = new QLabel(row);
    metaLabel->setObjectName(QStringLiteral("RecClipMeta"));
    ui::setPlainText(metaLabel, meta.join(RecordPanel::tr("　·　")));
    column->addWidget(metaLabel);
    h->addLayout(column, 1);

    struct Spec {
        QString text;
        IconFactory::Kind icon;
        Role colour;
        ui::Button::Variant variant;
        bool iconOnly;
        QString accessible;
        QString tip;
        ClipAction action;
    };
    const QString trimTip =
        clip.canTrim ? tr("掐头去尾 / 留多段 —— 帧精确重编码，原文件会被替换")
                     : tr("这一条不能剪：GIF 的剪辑要用录制时留下的帧序列，合成之后就没有了；录完那次弹的裁剪框才是 GIF 的剪辑时机");
    // The buttons appear from left to right in this order. Those with iconOnly have no text, so
    // their accessible name and tooltip are the only words that say what they do.
    const Spec specs[] = {
        {tr("播放"), IconFactory::Kind::Play, Role::TextPrimary, ui::Button::Variant::Default, false,
         tr("播放 %1").arg(clip.name), tr("在内置播放器里打开"), ClipAction::Play},
        {tr("剪辑"), IconFactory::Kind::Pencil, Role::TextPrimary, ui::Button::Variant::Default, false,
         tr("剪辑 %1").arg(clip.name), trimTip, ClipAction::Trim},
        {QString(), IconFactory::Kind::Save, Role::TextPrimary, ui::Button::Variant::Default, true,
         tr("导出 %1").arg(clip.name), tr("另存一份到别处"), ClipAction::Export},
        {QString(), IconFactory::Kind::Folder, Role::TextPrimary, ui::Button::Variant::Default, true,
         tr("定位 %1").arg(clip.name), tr("在文件管理器里定位原文件"), ClipAction::Reveal},
        {QString(), IconFactory::Kind::Trash, Role::Danger, ui::Button::Variant::Danger, true,
         tr("删除 %1").arg(clip.name), tr("从历史里删掉这一条"), ClipAction::Delete},
    };
    // The id and the action are copied for the click handlers, which run long after the clip
    // reference and the specs array have gone out of scope.
    const qint64 id = clip.id;
    for (const Spec& s : specs) {
        auto* b = new ui::Button(s.text, s.variant, row);
        b->setSizeVariant(ui::Button::SizeVariant::Small);
        b->setIcon(IconFactory::make(s.icon, ui::c(s.colour), 13));
        b->setIconSize(QSize(13, 13));
        if (s.iconOnly)
            b->setFixedSize(28, 26);
        else
            b->setFixedHeight(26);
        b->setAccessibleName(s.accessible);
        b->setToolTip(s.tip);
        // Only trimming depends on the clip. The button stays visible when disabled, and trimTip
        // gives the reason.
        if (s.action == ClipAction::Trim)
            b->setEnabled(clip.canTrim);
        const ClipAction action = s.action;
        connect(b, &QPushButton::clicked, this, [this, id, action] { Q_EMIT clipActionRequested(id, action); });
        h->addWidget(b);
    }
    return row;
}

}  // namespace tessary
