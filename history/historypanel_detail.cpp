// History page: the detail pane of the current shot, its tags field, the
// row buttons of the table and the context menu of both views.

#include "history/historypanel.h"

#include "core/displayformats.h"
#include "core/imagebounds.h"
#include "history/storageservice.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/hubpage.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/plaintext.h"
#include "ui/qsstemplate.h"
#include "ui/sidepane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Builds the detail pane, keeps it in step with the current shot, and supplies the table's row
// buttons and the context menu. refreshDetail fills the pane from the listed record and starts a
// background decode for the preview; a generation number decides whether the result may still be
// shown. A tags edit is written by commitTagsQuietly, which tells its caller whether a reload is
// due. switchCurrent runs that commit before it changes m_currentId, because tags are stored under
// that id. Row buttons and menu entries then call the shared action slots, which act on
// m_currentId.
QWidget* section(QWidget* parent, int l, int t, int r, int b, int spacing, QBoxLayout** layout, bool vertical)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("DetailSection"));
    // Makes the widget paint the background a style sheet gives it.
    w->setAttribute(Qt::WA_StyledBackground, true);
    QBoxLayout* box = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(w)) : new QHBoxLayout(w);
    box->setContentsMargins(l, t, r, b);
    box->setSpacing(spacing);
    *layout = box;
    return w;
}

QString ocrPlaceholder()
{
    return QObject::tr("（未识别 · 在覆盖层点 OCR 按钮可填充）");
}

}  // namespace

QString HistoryPanel::shortHash(const QString& sha256)
{
    // Joins the first eight and the last four characters with an ellipsis: the 64 digits of a
    // SHA-256 become 13 characters.
    const QString head = sha256.size() <= 8 ? sha256 : sha256.left(8);
    const QString tail = sha256.size() <= 4 ? sha256 : sha256.right(4);
    return head + QStringLiteral("…") + tail;
}

QStringList HistoryPanel::parseTags(const QString& text)
{
    QStringList tags;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString tag = part.trimmed();
        // The check runs after trimming, so a part of blanks is dropped and the first of several
        // equal tags keeps its place. "a, b,,A, a" gives a, b, A: case makes a different tag.
        if (!tag.isEmpty() && !tags.contains(tag, Qt::CaseSensitive))
            tags << tag;
    }
    return tags;
}

QWidget* HistoryPanel::buildRightDetail()
{
    m_detail = new ui::SidePane(320, 240, this);
    m_detail->setObjectName(QStringLiteral("DetailPanel"));
    auto* column = new QVBoxLayout(m_detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Reused for each section: section() points it at the new layout, so widgets must be added
    // before the next call moves it on.
    QBoxLayout* box = nullptr;
    QWidget* head = section(m_detail, 16, 0, 12, 0, 6, &box, false);
    head->setFixedHeight(36);
    auto* title = new QLabel(tr("详情"), head);
    title->setObjectName(QStringLiteral("DetailTitle"));
    box->addWidget(title);
    box->addStretch();
    column->addWidget(head);

    // What is shown of the capture scrolls when the window is short, so the
    // action buttons below always keep their height and stay readable.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("DetailBody"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    QWidget* previewSection = section(body, 16, 16, 16, 16, 0, &box, true);
    m_preview = new QLabel(tr("选择一项查看预览"), previewSection);
    m_preview->setObjectName(QStringLiteral("DetailPreview"));
    m_preview->setMinimumHeight(160);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setToolTip(tr("点击复制图片到剪贴板"));
    m_preview->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the panel watches the label's events instead.
    m_preview->installEventFilter(this);
    box->addWidget(m_preview);
    bodyColumn->addWidget(previewSection);

    QWidget* facts = section(body, 16, 10, 16, 10, 6, &box, true);
    // Captures box by value, so the rows keep going into the facts layout even after box is
    // pointed at a later section. Returns the value label, which refreshDetail fills.
    auto fact = [facts, box](const QString& key) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        auto* k = new QLabel(key, facts);
        k->setObjectName(QStringLiteral("MetaKey"));
        k->setFixedWidth(80);
        auto* v = new QLabel(QStringLiteral("—"), facts);
        v->setObjectName(QStringLiteral("MetaVal"));
        // Names and other stored text are shown literally; the default format would render text
        // that looks like markup.
        v->setTextFormat(Qt::PlainText);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The text's own width is ignored, so a long value cannot widen the pane.
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        v->setMinimumWidth(0);
        line->addWidget(k);
        line->addWidget(v, 1);
        box->addLayout(line);
        return v;
    };
    m_metaName = fact(tr("文件名"));
    // A long name keeps its start and its extension; the whole name is in the tooltip.
    m_metaName->installEventFilter(this);
    m_metaDim = fact(tr("尺寸"));
    m_metaSize = fact(tr("大小"));
    m_metaCreated = fact(tr("创建"));
    m_metaHash = fact(tr("SHA-256"));
    bodyColumn->addWidget(facts);

    QWidget* tags = section(body, 16, 10, 16, 10, 6, &box, true);
    auto* tagsKey = new QLabel(tr("标签"), tags);
    tagsKey->setObjectName(QStringLiteral("MetaKey"));
    m_tagsEdit = new QLineEdit(tags);
    m_tagsEdit->setObjectName(QStringLiteral("TagsEdit"));
    m_tagsEdit->setPlaceholderText(tr("用逗号分隔多个标签 · 回车保存"));
    // editingFinished comes on Return and again when the field loses focus. The modified flag,
    // cleared by the first commit, turns the second call into a no-op.
    connect(m_tagsEdit, &QLineEdit::editingFinished, this, &HistoryPanel::commitTagsEdit);
    box->addWidget(tagsKey);
    box->addWidget(m_tagsEdit);
    bodyColumn->addWidget(tags);

    QWidget* ocr = section(body, 16, 10, 16, 10, 6, &box, true);
    auto* ocrKey = new QLabel(tr("OCR 文本"), ocr);
    ocrKey->setObjectName(QStringLiteral("MetaKey"));
    m_ocrBox = new QLabel(ocrPlaceholder(), ocr);
    m_ocrBox->setObjectName(QStringLiteral("OcrBox"));
    m_ocrBox->setTextFormat(Qt::PlainText);
    m_ocrBox->setWordWrap(true);
    box->addWidget(ocrKey);
    box->addWidget(m_ocrBox);
    bodyColumn->addWidget(ocr);
    column->addStretch();

    QScrollArea* bodyScroll = ui::HubPage::makeScrollArea(QStringLiteral("DetailScroll"), body, m_detail);
    // The body has to fit the pane's width; only its height scrolls.
    bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(bodyScroll, 1);

    auto* footer = new QFrame(m_detail);
    footer->setObjectName(QStringLiteral("DetailFooter"));
    auto* foot = new QVBoxLayout(footer);
    foot->setContentsMargins(16, 12, 16, 12);
    foot->setSpacing(8);
    auto button = [footer](const QString& text, const char* name) {
        auto* b = new QPushButton(text, footer);
        b->setObjectName(QLatin1String(name));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    QPushButton* copy = button(tr("复制到剪贴板"), "PrimaryAction");
    connect(copy, &QPushButton::clicked, this, &HistoryPanel::onCopyCurrent);
    foot->addWidget(copy);
    auto* ghosts = new QHBoxLayout;
    ghosts->setSpacing(6);
    m_favBtn = button(tr("收藏"), "GhostAction");
    m_favBtn->setToolTip(tr("收藏此截图（防止被自动清理）"));
    connect(m_favBtn, &QPushButton::clicked, this, &HistoryPanel::onPinCurrent);
    QPushButton* exportBtn = button(tr("导出"), "GhostAction");
    connect(exportBtn, &QPushButton::clicked, this, &HistoryPanel::onExportCurrent);
    QPushButton* locate = button(tr("定位"), "GhostAction");
    connect(locate, &QPushButton::clicked, this, &HistoryPanel::onLocateCurrent);
    ghosts->addWidget(m_favBtn);
    ghosts->addWidget(exportBtn);
    ghosts->addWidget(locate);
    foot->addLayout(ghosts);
    m_deleteBtn = button(tr("删除"), "DangerAction");
    m_deleteBtn->setIconSize(QSize(14, 14));
    m_deleteBtn->setIcon(IconFactory::make(IconFactory::Kind::Trash, ui::c(ui::Role::Danger), 14));
    connect(m_deleteBtn, &QPushButton::clicked, this, &HistoryPanel::onDeleteCurrent);
    foot->addWidget(m_deleteBtn);
    column->addWidget(footer);
    return m_detail;
}

void HistoryPanel::refreshDetail()
{
    const ShotRecord* record = recordFor(m_currentId);
    if (!record) {
        // Retires a decode still running for the previous shot; without this its picture would
        // appear in the emptied pane.
        ++m_previewGeneration;
        m_preview->setPixmap(QPixmap());
        m_preview->setText(tr("选择一项查看预览"));
        m_metaNameFull.clear();
        for (QLabel* v : {m_metaName, m_metaDim, m_metaSize, m_metaCreated, m_metaHash})
            v->setText(QStringLiteral("—"));
        // Clearing and disabling the field can emit signals; blocked, they cannot start a commit
        // through editingFinished. Once disabled, the field is also refused by commitTagsQuietly.
        const QSignalBlocker block(m_tagsEdit);
        m_tagsEdit->clear();
        m_tagsEdit->setModified(false);
        m_tagsEdit->setEnabled(false);
        m_ocrBox->setText(ocrPlaceholder());
        m_favBtn->setText(tr("收藏"));
        m_favBtn->setToolTip(tr("收藏此截图（防止被自动清理）"));
        return;
    }
    m_tagsEdit->setEnabled(true);
    if (record->pinned) {
        m_favBtn->setText(tr("取消收藏"));
        m_favBtn->setToolTip(tr("取消收藏（之后可能被自动清理）"));
    } else {
        m_favBtn->setText(tr("收藏"));
        m_favBtn->setToolTip(tr("收藏此截图（防止被自动清理）"));
    }

    QSize target = m_preview->size();
    // A label without any area would ask for an empty picture, so a fixed size stands in for it.
    if (target.width() <= 0 || target.height() <= 0)
        target = QSize(280, 160);
    // Decoded off the GUI thread at the preview's size: a file that became
    // a FIFO, or a huge picture, never holds the page. A result for an
    // entry no longer shown is dropped.
    const quint64 generation = ++m_previewGeneration;
    m_preview->setPixmap(QPixmap());
    m_preview->setText(tr("正在加载预览…"));
    // A child of the panel, so it goes with the panel if the decode outlives the page. The
    // finished handler is connected before setFuture below; the other way round, a quick decode
    // could finish unnoticed.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
        // Released before the generation check, so a stale result does not leave its watcher
        // behind.
        watcher->deleteLater();
        // If shot A started generation 5 and shot B then started 6, A's late result finds 5
        // against 6 and stops here, without touching the label or emitting previewShown.
        if (generation != m_previewGeneration)
            return;
        const QImage image = watcher->result();
        if (!image.isNull()) {
            m_preview->setPixmap(QPixmap::fromImage(image));
        } else {
            m_preview->setPixmap(QPixmap());
            m_preview->setText(tr("无法加载预览"));
        }
        Q_EMIT previewShown();
    });
    // Worked out on this thread, because record points into m_records and a reload may replace
    // those rows while the worker runs. The worker gets copies of the path and the size only.
    const QString source = thumbSourceFor(*record);
    watcher->setFuture(QtConcurrent::run(previewPool(), [source, target] { return readPreview(source, target); }));

    m_metaNameFull = record->filename;
    // Uses m_metaNameFull, so the line above must run first.
    fitMetaName();
    m_metaName->setToolTip(ui::plainToolTip(record->filename));
    m_metaDim->setText(tr("%1 × %2 px").arg(record->width).arg(record->height));
    m_metaSize->setText(QStringLiteral("%1 · %2").arg(record->format.toUpper(), bytesize::forDisplay(record->sizeBytes)));
    m_metaCreated->setText(record->createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    m_metaHash->setText(shortHash(record->sha256));
    {
        const QSignalBlocker block(m_tagsEdit);
        m_tagsEdit->setText(record->tags.join(QStringLiteral(", ")));
        m_tagsEdit->setModified(false);
    }
    m_ocrBox->setText(record->ocrText.isEmpty() ? ocrPlaceholder() : record->ocrText);
}

// Elides from the stored full name rather than from the label's text, so the name can grow back
// when the pane gets wider. Call it again whenever the label's width changes.
void HistoryPanel::fitMetaName()
{
    if (!m_metaName)
        return;
    // With no shot shown, the dash set by refreshDetail stays.
    if (m_metaNameFull.isEmpty())
        return;
    const int room = m_metaName->contentsRect().width();
    // Before the label has been laid out there may be no room to measure against; the whole name
    // is set then.
    m_metaName->setText(room > 0 ? m_metaName->fontMetrics().elidedText(m_metaNameFull, Qt::ElideMiddle, room)
                                 : m_metaNameFull);
}

void HistoryPanel::commitTagsEdit()
{
    // No switch of shot follows here, so a reload that is due is done at once.
    if (commitTagsQuietly())
        reload();
}

bool HistoryPanel::commitTagsQuietly()
{
    // Only what the user typed counts: the field's own refills are not edits.
    if (m_currentId <= 0 || m_committingTags || !m_tagsEdit->isEnabled() || !m_tagsEdit->isModified())
        return false;
    // Cleared before anything is stored: a second call for the same edit then stops at the check
    // above, and so does one whose tags turn out unchanged.
    m_tagsEdit->setModified(false);
    StorageService& store = StorageService::instance();
    const QStringList tags = parseTags(m_tagsEdit->text());
    const ShotRecord stored = store.findShot(m_currentId);
    // The lists are compared in order, so turning "a, b" into "b, a" is stored, while adding
    // blanks or repeating a tag is not.
    if (stored.id <= 0 || tags == stored.tags)
        return false;
    // The store announces the change at once; the reload it asks for waits
    // until the caller is done (a switch of the current shot reloads after it).
    m_committingTags = true;
    // Cleared first so that only a reload asked for during setTags counts. The flag is read after
    // the call and cleared again, leaving nothing for the next edit.
    m_reloadAfterCommit = false;
    store.setTags(m_currentId, tags);
    m_committingTags = false;
    const bool reloadWanted = m_reloadAfterCommit;
    m_reloadAfterCommit = false;
    // A hidden page does not reload now; the wish is kept in m_reloadPending and the caller is
    // told there is nothing to do.
    if (reloadWanted && !isVisible()) {
        m_reloadPending = true;
        return false;
    }
    return reloadWanted;
}

void HistoryPanel::switchCurrent(qint64 id, bool refresh)
{
    // Must come before the id changes, since the commit stores under m_currentId. With an edit
    // open on shot 12 and a move to 15, the tags go to 12 first; the other order would write them
    // to 15.
    const bool reloadWanted = commitTagsQuietly();
    m_currentId = id;
    if (reloadWanted) {
        // The reload keeps the new current shot and refreshes the pane; it
        // also moves the selection to it.
        reload();
        return;
    }
    // Skipped for callers that refresh the pane themselves or leave it as it is.
    if (refresh) {
        refreshDetail();
        updateStatusBar();
    }
}

// Row buttons --------------------------------------------------------------

QWidget* HistoryPanel::makeRowActions(long long id)
{
    // Created without a parent, so whoever calls this must place it in the table or delete it.
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    // One entry per button, in order from left to right. The tips are only marked for translation
    // here; tr() looks them up when the buttons are made.
    const struct {
        IconFactory::Kind kind;
        const char* tip;
        const char* description;
        void (HistoryPanel::*action)();
    } rows[] = {
        {IconFactory::Kind::Copy, QT_TR_NOOP("复制到剪贴板"), "history-row-copy", &HistoryPanel::onCopyCurrent},
        {IconFactory::Kind::Pin, QT_TR_NOOP("收藏 / 取消收藏"), "history-row-pin", &HistoryPanel::onTogglePinned},
        {IconFactory::Kind::Save, QT_TR_NOOP("导出…"), "history-row-export", &HistoryPanel::onExportCurrent},
        {IconFactory::Kind::Folder, QT_TR_NOOP("定位原文件"), "history-row-locate", &HistoryPanel::onLocateCurrent},
        {IconFactory::Kind::Trash, QT_TR_NOOP("删除"), "history-row-delete", &HistoryPanel::onDeleteCurrent},
    };
    for (const auto& r : rows) {
        auto* b = new ui::Button(holder);
        b->setVariant(ui::Button::Variant::Ghost);
        b->setSizeVariant(ui::Button::SizeVariant::Small);
        b->setFixedSize(24, 24);
        b->setToolTip(tr(r.tip));
        b->setAccessibleName(tr(r.tip));
        ui::setControlId(b, QLatin1String(r.description));
        // Kept on the button because a finished icon does not tell which kind it was drawn from,
        // and redrawing it in another colour needs that.
        b->setProperty("iconKind", int(r.kind));
        b->setIconSize(QSize(13, 13));
        b->setIcon(IconFactory::make(r.kind, b->foregroundColor(), 13));
        // The id is captured, not the row's position, as positions shift when captures are added
        // or sorted. The action is copied too, because the rows array is gone by the time of a
        // click.
        connect(b, &QPushButton::clicked, this, [this, id, action = r.action] {
            // The row's shot, without moving the selection or the pane.
            switchCurrent(id, false);
            (this->*action)();
        });
        line->addWidget(b);
    }
    line->addStretch();
    return holder;
}

// Context menu -------------------------------------------------------------

void HistoryPanel::onItemContextMenu(const QPoint& pos)
{
    QListWidgetItem* item = m_grid->itemAt(pos);
    if (!item)
        return;
    // The id and the global point are taken before switchCurrent, which may store a tags edit and
    // reload; the item pointer must not be used after that.
    const qint64 id = item->data(kIdRole).toLongLong();
    const QPoint global = m_grid->viewport()->mapToGlobal(pos);
    // No refresh is asked for, as the pane and the status bar are refreshed below once the
    // selection has moved.
    switchCurrent(id, false);
    // Looked up again by id, since a reload may have replaced the items or no longer list this
    // shot.
    if (QListWidgetItem* current = gridItemFor(id)) {
        // While m_filling is set, the selection change counts as the page's own and not as a
        // click. The earlier value is put back instead of false, so a refill already under way
        // keeps its mark.
        const bool filling = m_filling;
        m_filling = true;
        m_grid->setCurrentItem(current);
        m_filling = filling;
    }
    refreshDetail();
    updateStatusBar();
    showItemMenu(global);
}

void HistoryPanel::showItemMenu(const QPoint& globalPos)
{
    // The entries act on m_currentId, so the caller makes the shot current first. The menu lives
    // on the stack, and exec() holds this function until it closes.
    QMenu menu(this);
    menu.setStyleSheet(contextMenuStyleSheet());
    // The wording follows the same video test that openSelectedInViewer uses to choose between
    // player and viewer, so the label matches what happens.
    menu.addAction(selectedIsVideo() ? tr("播放") : tr("用查看器打开"), this, &HistoryPanel::openSelectedInViewer);
    menu.addSeparator();
    menu.addAction(tr("复制到剪贴板"), this, &HistoryPanel::onCopyCurrent);
    menu.addAction(tr("收藏 / 取消收藏"), this, &HistoryPanel::onTogglePinned);
    menu.addSeparator();
    menu.addAction(tr("导出…"), this, &HistoryPanel::onExportCurrent);
    menu.addAction(tr("定位原文件"), this, &HistoryPanel::onLocateCurrent);
    // Only moves the user to the tags field with its text selected; storing is left to the field's
    // editingFinished.
    menu.addAction(tr("修改标签…"), this, [this] {
        if (m_currentId <= 0)
            return;
        m_tagsEdit->setFocus(Qt::OtherFocusReason);
        m_tagsEdit->selectAll();
    });
    menu.addSeparator();
    menu.addAction(tr("删除"), this, &HistoryPanel::onDeleteCurrent);
    menu.exec(globalPos);
}

QString HistoryPanel::contextMenuStyleSheet() const
{
    // Names between @ signs are tokens that fillTokens replaces. The sheet is built anew for each
    // menu, so nothing has to restyle an old one.
    ui::QssTemplate tpl(R"(
QMenu { background-color: @surfaceRaised@; color: @textPrimary@; border: 1px solid @border@;
    border-radius: @radiusControl@px; padding: 4px; font-size: @fontSmall@px; }
QMenu::item { padding: 6px 18px 6px 12px; border-radius: @radiusSm@px; background: transparent; }
QMenu::item:selected { background-color: @accentSoft@; color: @brandBright@; }
QMenu::separator { height: 1px; background: @border@; margin: 4px 6px; }
QMenu::icon { width: 0px; }
)");
    return tpl.fillTokens();
}

}  // namespace tessary
