// The MCP page's call audit card.
#include "mcp/setup/mcppanel.h"

#include "core/atomicfile.h"
#include "core/pathdisplay.h"
#include "history/storageservice.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/floatingnotice.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/plaintext.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QSet>
#include <QStyleOptionHeader>
#include <QTimer>

#include <algorithm>
#include <QTableWidget>

namespace tessary {

namespace {

// Shows the log of audited MCP calls as a sortable, filterable table and writes it out as CSV. The
// card is built once; after that the filter box, the refresh button and a two-second timer all go
// through the same refill, which reads the rows again and replaces the whole table. A stored mark
// of the log's state tells the timer whether a refill is due, and decoded thumbnails are kept by
// row id between refills. The export reads the store itself, so neither the table's filter nor its
// sorting affects the file.
QString g_exportPathOverride;

// Item data role holding the call time in milliseconds since the epoch, kept apart from the
// displayed text so that sorting can use it.
constexpr int kSortKeyRole = Qt::UserRole + 1;

// Cells of the time column sort by the call's date and time, not by their
// "MM-dd HH:mm:ss" text (which would put December above a newer January).
class TimeItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // The table calls this when it sorts by the time column. A cell without the key reads as 0 and
    // so sorts as the oldest.
    bool operator<(const QTableWidgetItem& other) const override
    {
        return data(kSortKeyRole).toLongLong() < other.data(kSortKeyRole).toLongLong();
    }
};

// The header's sort arrow points the way the rows run: down for newest
// first. Qt's own style on Linux draws descending as an arrow up.
class SortArrowStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only the arrow of a header view is redrawn here; any other element, option or widget goes to
    // the base style unchanged.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        const auto* view = qobject_cast<const QHeaderView*>(widget);
        if (element != PE_IndicatorHeaderArrow || !header || !view) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Columns that aren't the sorted one get no arrow.
        if (header->sortIndicator == QStyleOptionHeader::None)
            return;
        // The order is read from the view because the option's SortUp and SortDown name an arrow
        // shape, not the order of the rows.
        const bool down = view->sortIndicatorOrder() == Qt::DescendingOrder;
        QColor ink = header->palette.color(QPalette::WindowText);
        ink.setAlpha(180);
        const QPoint c = header->rect.center();
        const int half = 4;
        // Screen y grows downwards: with 2 the flat edge lies at c.y() - 2 and the tip at c.y() +
        // 2, so the arrow points down; -2 swaps them.
        const int rise = down ? 2 : -2;
        const QPolygon arrow{QPoint(c.x() - half, c.y() - rise), QPoint(c.x() + half, c.y() - rise),
                             QPoint(c.x(), c.y() + rise)};
        // The painter is shared with the rest of the header's drawing, so its pen, brush and hints
        // are put back afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        painter->drawPolygon(arrow);
        painter->restore();
    }
};

// The filter is 260 px wide where the line has the room and gives way down
// to 160 px where it has not (the hub at its narrowest, a longer language).
class FilterEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Only the preferred width is changed. The limits set in buildAuditCard let the layout shrink
    // the box to 160 px and never stretch it past this hint.
    QSize sizeHint() const override { return {260, QLineEdit::sizeHint().height()}; }
};

// The tooltip carries the full text, since narrow columns elide it. The item has no owner until
// setItem hands it to the table.
QTableWidgetItem* textItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(ui::plainToolTip(text));
    return item;
}

}  // namespace

QString csvField(const QString& text)
{
    QString field = text;
    // A spreadsheet would run a field that starts like a formula.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // The empty check comes first because front() needs at least one character. A plain negative
    // number is prefixed too: -5 becomes '-5.
    if (!field.isEmpty() && kFormulaStarts.contains(field.front()))
        field.prepend(QLatin1Char('\''));
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // as well: say "hi" becomes "say ""hi""". Commas and line breaks may then stay inside the
    // field.
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// The path holds for every panel in the process until it is set again; an empty path brings the
// file dialog back.
void McpPanel::setExportPathOverride(const QString& path) { g_exportPathOverride = path; }

ui::Card* McpPanel::buildAuditCard()
{
    auto* card = new ui::Card;
    card->setObjectName(QStringLiteral("McpAuditCard"));
    m_auditCountBadge = new ui::Badge(QString(), ui::Tone::Neutral, card);
    m_auditDeniedBadge = new ui::Badge(QString(), ui::Tone::Danger, card);
    ui::keepSpaceWhenHidden(m_auditDeniedBadge);
    m_auditDeniedBadge->hide();
    m_auditFilter = new FilterEdit(card);
    m_auditFilter->setObjectName(QStringLiteral("McpAuditFilter"));
    m_auditFilter->setPlaceholderText(tr("按工具名 / 发起方筛"));
    m_auditFilter->setAccessibleName(tr("按工具名或发起方筛选调用审计"));
    m_auditFilter->setClearButtonEnabled(true);
    m_auditFilter->setMinimumWidth(160);
    m_auditFilter->setMaximumWidth(m_auditFilter->sizeHint().width());
    connect(m_auditFilter, &QLineEdit::textChanged, this, [this] { refreshAudit(); });
    auto* refresh = new ui::Button(tr("刷新"), ui::Button::Variant::Default, card);
    refresh->setSizeVariant(ui::Button::SizeVariant::Small);
    connect(refresh, &QPushButton::clicked, this, [this] { refreshAudit(); });
    auto* exportButton = new ui::Button(tr("导出 CSV"), ui::Button::Variant::Default, card);
    exportButton->setObjectName(QStringLiteral("McpAuditExport"));
    exportButton->setSizeVariant(ui::Button::SizeVariant::Small);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportAuditCsv(); });

    QHBoxLayout* trailing =
        addCardHead(card, tr("调用审计"),
                    tr("审计只留在本机（history.db 的 mcp_audit 表），不上传。参数里的长文本会截断成摘要"));
    trailing->addWidget(m_auditCountBadge);
    trailing->addWidget(m_auditDeniedBadge);
    trailing->addWidget(m_auditFilter);
    trailing->addWidget(refresh);
    trailing->addWidget(exportButton);

    // refreshAudit addresses these six columns by number, so a change of order here must be made
    // there and in the width settings below.
    m_auditTable = new QTableWidget(0, 6, card);
    m_auditTable->setObjectName(QStringLiteral("McpAuditTable"));
    m_auditTable->setAccessibleName(tr("调用审计"));
    m_auditTable->setHorizontalHeaderLabels(
        {tr("时间"), tr("工具"), tr("参数摘要"), tr("结果"), tr("发起方"), tr("图")});
    m_auditTable->verticalHeader()->hide();
    m_auditTable->setAlternatingRowColors(true);
    m_auditTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_auditTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_auditTable->setSortingEnabled(true);
    m_auditTable->sortByColumn(0, Qt::DescendingOrder);
    m_auditTable->setMaximumHeight(260);
    m_auditTable->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = m_auditTable->horizontalHeader();
    auto* arrows = new SortArrowStyle;
    // setStyle doesn't take ownership; with the header as parent, the style is deleted along with
    // it.
    arrows->setParent(header);
    header->setStyle(arrows);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::Interactive);
    header->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(5, QHeaderView::Fixed);
    // Times and tool names have near-uniform widths: a sample of rows sizes
    // the columns as well as all 200 would, at a fraction of the cost.
    header->setResizeContentsPrecision(40);
    m_auditTable->setColumnWidth(3, 220);
    m_auditTable->setColumnWidth(5, 60);
    // Leaves 4 px around a thumbnail of at most 48 px.
    m_auditTable->verticalHeader()->setDefaultSectionSize(52);
    card->body()->addWidget(m_auditTable);

    // Calls come in while the page shows: a look at the count and the newest
    // row every two seconds, and the table is read again when they moved.
    m_auditWatch = new QTimer(this);
    m_auditWatch->setInterval(2000);
    connect(m_auditWatch, &QTimer::timeout, this, [this] {
        // refreshAudit stores the new mark itself, so a refresh by hand also keeps the next tick
        // from reading the rows again.
        if (auditMark() != m_auditSeen)
            refreshAudit();
    });
    return card;
}

// The newest call's time and tool still reveal a change when the count stays the same. The tool
// name is filled in last, so a percent sign followed by a digit in it can't be taken for a
// placeholder.
QString McpPanel::auditMark()
{
    const StorageService::McpAuditStats stats = StorageService::instance().mcpAuditStats();
    return QStringLiteral("%1|%2|%3").arg(stats.count).arg(stats.latestAt.toMSecsSinceEpoch()).arg(stats.latestTool);
}

void McpPanel::refreshAudit()
{
    if (!m_auditTable)
        return;
    // The mark is taken before the rows are read: a call arriving in between causes one extra
    // refill at the next tick instead of being missed.
    m_auditSeen = auditMark();
    const QList<McpAuditRow> rows = StorageService::instance().listMcpAudit(200);
    const QString filter = m_auditFilter ? m_auditFilter->text().trimmed() : QString();

    m_auditTable->setUpdatesEnabled(false);
    // Columns sized to their contents would be measured again at every cell
    // set; they are measured once, after the fill.
    QHeaderView* header = m_auditTable->horizontalHeader();
    for (int col : {0, 1, 4})
        header->setSectionResizeMode(col, QHeaderView::Interactive);
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // remaining cells would land in another call's row.
    m_auditTable->setSortingEnabled(false);
    // Going through zero deletes the old items; otherwise a row without a picture could keep the
    // one shown there before.
    m_auditTable->setRowCount(0);
    m_auditTable->setRowCount(int(rows.size()));
    QSet<qint64> readIds;
    int denied = 0;
    int shown = 0;
    const QString thumbTip = tr("这次调用返回的图像（因为你打开了「记录截屏返回的图像」）");
    for (const McpAuditRow& row : rows) {
        // Ids are noted before the filter applies, so typing in the filter doesn't drop the
        // thumbnails of rows it hides.
        readIds.insert(row.id);
        // Denied calls are counted ahead of the filter as well, so the badge covers all rows read,
        // not just those shown.
        const bool isDenied = row.verdict.compare(QLatin1String("denied"), Qt::CaseInsensitive) == 0;
        if (isDenied)
            ++denied;
        if (!filter.isEmpty() && !row.tool.contains(filter, Qt::CaseInsensitive)
            && !row.source.contains(filter, Qt::CaseInsensitive))
            continue;
        // Matching rows are packed from the top; skipped ones leave no gap.
        const int r = shown;
        const QString when = row.createdAt.toString(QStringLiteral("MM-dd HH:mm:ss"));
        auto* time = new TimeItem(when);
        time->setToolTip(ui::plainToolTip(when));
        time->setData(kSortKeyRole, row.createdAt.isValid() ? row.createdAt.toMSecsSinceEpoch() : qint64(0));
        m_auditTable->setItem(r, 0, time);
        m_auditTable->setItem(r, 1, textItem(row.tool));
        m_auditTable->setItem(r, 2, textItem(row.params));
        QTableWidgetItem* result = textItem(isDenied ? tr("门控拒绝") : row.result);
        if (isDenied)
            result->setForeground(ui::c(ui::Role::Danger));
        else if (row.verdict.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
            result->setForeground(ui::c(ui::Role::Warning));
        m_auditTable->setItem(r, 3, result);
        m_auditTable->setItem(r, 4, textItem(row.source));
        if (!row.thumb.isEmpty()) {
            auto cached = m_auditThumbs.constFind(row.id);
            // Undecodable bytes are cached as a null pixmap, so they are tried once and the cell
            // stays empty. A 1920 x 1080 image is scaled to 48 x 27.
            if (cached == m_auditThumbs.constEnd()) {
                QImage image;
                QPixmap scaled;  // stays null for bytes that are no PNG
                if (image.loadFromData(row.thumb, "PNG"))
                    scaled = QPixmap::fromImage(image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
                cached = m_auditThumbs.insert(row.id, scaled);
            }
            if (!cached->isNull()) {
                auto* picture = new QTableWidgetItem;
                picture->setData(Qt::DecorationRole, *cached);
                picture->setToolTip(thumbTip);
                m_auditTable->setItem(r, 5, picture);
            }
        }
        ++shown;
    }
    // Cuts the unused tail: with 200 rows read and 30 matching, 170 empty rows go.
    m_auditTable->setRowCount(shown);
    // A thumbnail is dropped once its row is no longer among those read.
    for (auto it = m_auditThumbs.begin(); it != m_auditThumbs.end();)
        it = readIds.contains(it.key()) ? std::next(it) : m_auditThumbs.erase(it);
    for (int col : {0, 1, 4})
        header->setSectionResizeMode(col, QHeaderView::ResizeToContents);
    // Switching sorting back on sorts at once by the column and order the header shows, so the
    // user's choice survives a refill.
    m_auditTable->setSortingEnabled(true);
    m_auditTable->setUpdatesEnabled(true);
    // A result column dragged wider than 440 px returns to its starting width at the next refill.
    if (m_auditTable->columnWidth(3) > 440)
        m_auditTable->setColumnWidth(3, 220);
    if (m_auditCountBadge)
        m_auditCountBadge->setText(filter.isEmpty() ? tr("最近 %1 条").arg(rows.size())
                                                    : tr("%1 / %2 条命中").arg(shown).arg(rows.size()));
    if (m_auditDeniedBadge) {
        m_auditDeniedBadge->setText(tr("%1 次被拒").arg(denied));
        m_auditDeniedBadge->setVisible(denied > 0);
    }
}

// Exports up to 1000 rows, more than the table reads, and ignores the filter.
void McpPanel::exportAuditCsv()
{
    QString path = g_exportPathOverride;
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(
            this, tr("导出 MCP 调用审计"),
            QStringLiteral("mcp-audit-%1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))),
            tr("CSV 文件 (*.csv)"));
    // The dialog returns an empty path when cancelled.
    if (path.isEmpty())
        return;
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding, without which
    // the Chinese text may come out garbled.
    QByteArray bytes("\xEF\xBB\xBF");
    // The header is part of the file format: the same in every interface language.
    bytes += QStringLiteral("时间,工具,参数摘要,结果,判定,发起方").toUtf8() + '\n';
    for (const McpAuditRow& row : StorageService::instance().listMcpAudit(1000)) {
        // The order must match the header line above. The result is written as stored, with the
        // verdict beside it, whereas the table replaces a denied call's result with a fixed text.
        const QStringList fields{row.createdAt.toString(Qt::ISODate), row.tool, row.params, row.result, row.verdict,
                                 row.source};
        QStringList quoted;
        for (const QString& f : fields)
            quoted << csvField(f);
        bytes += quoted.join(QLatin1Char(',')).toUtf8() + '\n';
    }
    // Written whole: a full disk leaves an older file of that name as it was.
    QString reason;
    if (!atomicfile::writeFile(path, bytes, &reason)) {
        showToast(tr("写不了这个文件：%1").arg(reason), ToastKind::Error);
        return;
    }
    showToast(tr("已导出到 %1").arg(pathdisplay::forDisplay(path)), ToastKind::Success);
}

}  // namespace tessary
