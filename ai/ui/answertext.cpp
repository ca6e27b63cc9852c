#include "ai/ui/answertext.h"

#include "ai/ui/turncard.h"
#include "ai/ui/turncard_p.h"
#include "platform/clipboardservice.h"
#include "ui/palette.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextOption>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Characters the estimate counts as two: the wide scripts of East Asia.
// Screen readers get a piece as static text: what it shows, not its Markdown.
class AnswerTextAccessible : public QAccessibleWidget {
public:
    explicit AnswerTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const AnswerText*>(widget())->shownText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleAnswerText(const QString& key, QObject* object)
{
    if (key == QLatin1String("tessary::AnswerText") && object && object->isWidgetType())
        return new AnswerTextAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

bool isWide(char16_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

}  // namespace

AnswerText::AnswerText(Kind kind, QWidget* parent) : QFrame(parent), m_kind(kind)
{
    static const bool sFactory = (QAccessible::installFactory(accessibleAnswerText), true);
    Q_UNUSED(sFactory);
    setObjectName(QStringLiteral("TurnAnswer"));
    if (kind == Kind::Code)
        setProperty("tvCode", true);
    // Layouts ask a widget without a layout of its own for its height at a
    // width only when its size policy says so.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    if (kind == Kind::Markdown)
        connect(this, &AnswerText::linkActivated, this,
                [this](const QString& link) { markdown::openLinkAfterConfirm(window(), link); });
}

AnswerText::~AnswerText() = default;

void AnswerText::setSource(const QString& text)
{
    if (text == m_source)
        return;
    m_source = text;
    m_lineUnits.clear();
    dropDocument();
}

bool AnswerText::setHighlight(const QString& needle)
{
    const bool matched = !needle.isEmpty() && m_source.contains(needle, Qt::CaseInsensitive);
    const QString wanted = matched ? needle : QString();
    if (wanted != m_highlight) {
        m_highlight = wanted;
        dropDocument();
    }
    return matched;
}

void AnswerText::dropDocument()
{
    m_doc.reset();
    m_cursor = QTextCursor();
    m_heights.clear();
    m_estimates.clear();
    updateGeometry();
    update();
}

QTextDocument* AnswerText::document() const
{
    if (m_doc)
        return m_doc.get();
    auto doc = std::make_unique<turncard_p::InertDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    if (!m_highlight.isEmpty() || m_kind != Kind::Markdown) {
        // A line feed that ends a piece is where the next one begins; shown,
        // it would add an empty line between the two.
        doc->setPlainText(m_source.endsWith(QLatin1Char('\n')) ? m_source.chopped(1) : m_source);
    } else {
        markdown::fillSafe(doc.get(), m_source);
        // The Markdown reader colours links with the application's link
        // colour; they take the piece's own (the theme's brand colour).
        const QBrush link = palette().brush(QPalette::Link);
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || !fragment.charFormat().isAnchor())
                    continue;
                QTextCursor cursor(doc.get());
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                QTextCharFormat colour;
                colour.setForeground(link);
                cursor.mergeCharFormat(colour);
            }
        }
    }
    if (!m_highlight.isEmpty()) {
        QTextCharFormat mark;
        // As the search marks in the user's messages.
        mark.setBackground(ui::soft(ui::Role::Warning));
        mark.setForeground(ui::c(ui::Role::TextPrimary));
        QTextCursor found(doc.get());
        while (true) {
            found = doc->find(m_highlight, found);
            if (found.isNull())
                break;
            found.mergeCharFormat(mark);
        }
    }
    m_doc = std::move(doc);
    m_heights.clear();
    return m_doc.get();
}

int AnswerText::textWidthFor(int width) const
{
    // What the frame, its padding and the margins take, whichever of them
    // the style sheet set.
    return std::max(1, width - (this->width() - contentsRect().width()));
}

int AnswerText::estimatedHeight(int textWidth) const
{
    const auto cached = m_estimates.constFind(textWidth);
    if (cached != m_estimates.constEnd())
        return *cached;
    if (m_lineUnits.empty()) {
        // Each line's width in narrow characters, once per text.
        int units = 0;
        for (const QChar ch : m_source) {
            if (ch == QLatin1Char('\n')) {
                m_lineUnits.push_back(units);
                units = 0;
                continue;
            }
            units += isWide(ch.unicode()) ? 2 : 1;
        }
        m_lineUnits.push_back(units);
    }
    const QFontMetrics fm(font());
    const int perLine = std::max(1, textWidth / std::max(1, fm.averageCharWidth()));
    qint64 lines = 0;
    for (int units : m_lineUnits)
        lines += 1 + units / perLine;
    const int h = int(std::min<qint64>(lines * fm.lineSpacing(), 16000000));
    m_estimates.insert(textWidth, h);
    return h;
}

int AnswerText::heightForWidth(int width) const
{
    const int chrome = height() - contentsRect().height();
    const int textWidth = textWidthFor(width);
    if (!m_doc)
        return estimatedHeight(textWidth) + chrome;
    const auto cached = m_heights.constFind(textWidth);
    if (cached != m_heights.constEnd())
        return *cached + chrome;
    // Layouts ask at other widths too (the scroll area at the narrowest it
    // may get): those get the estimate, so the document is laid out at the
    // width it is shown at only, once.
    if (textWidth != textWidthFor(this->width()))
        return estimatedHeight(textWidth) + chrome;
    m_doc->setTextWidth(textWidth);
    const int h = int(std::ceil(m_doc->size().height()));
    m_heights.insert(textWidth, h);
    return h + chrome;
}

QSize AnswerText::sizeHint() const
{
    // Any width will do: the card's column gives it its own, and the
    // height follows from that.
    const int width = std::max(200, this->width());
    return QSize(width, heightForWidth(width));
}

QSize AnswerText::minimumSizeHint() const
{
    // Never wider than the card lets it be: long words wrap instead.
    const QFontMetrics fm(font());
    return QSize(fm.averageCharWidth() * 4, fm.lineSpacing());
}

void AnswerText::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_doc) {
        // Built once the layout has settled and the piece is still in view:
        // a paint can come while a new card is squeezed into the old height
        // of its column, with every piece in view for a moment.
        if (!m_buildQueued) {
            m_buildQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_buildQueued = false;
                if (m_doc || visibleRegion().isEmpty())
                    return;
                document();
                m_shownHeight = -1;
                updateGeometry();
                update();
            });
        }
        return;
    }
    QTextDocument* doc = m_doc.get();
    const QRect area = contentsRect();
    doc->setTextWidth(area.width());
    // The layout learns the real height once; the next pass reads it from the cache.
    const int real = heightForWidth(width());
    if (real != m_shownHeight) {
        m_shownHeight = real;
        if (real != height())
            updateGeometry();
    }
    QPainter painter(this);
    painter.setClipRect(area & event->rect());
    painter.translate(area.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    context.clip = QRectF(event->rect().translated(-area.topLeft()));
    if (m_cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = m_cursor;
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        context.selections << selection;
    }
    doc->documentLayout()->draw(&painter, context);
}

int AnswerText::documentPosition(const QPoint& pos) const
{
    QTextDocument* doc = document();
    doc->setTextWidth(contentsRect().width());
    const int at = doc->documentLayout()->hitTest(QPointF(pos - contentsRect().topLeft()), Qt::FuzzyHit);
    return std::max(0, at);
}

QString AnswerText::anchorAt(const QPoint& pos) const
{
    if (m_kind != Kind::Markdown || !m_highlight.isEmpty())
        return QString();
    QTextDocument* doc = document();
    doc->setTextWidth(contentsRect().width());
    return doc->documentLayout()->anchorAt(QPointF(pos - contentsRect().topLeft()));
}

void AnswerText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    document();
    const int at = documentPosition(event->position().toPoint());
    if (m_cursor.isNull())
        m_cursor = QTextCursor(m_doc.get());
    if (event->modifiers() & Qt::ShiftModifier)
        m_cursor.setPosition(at, QTextCursor::KeepAnchor);
    else
        m_cursor.setPosition(at);
    m_selecting = true;
    m_pressedAnchor = anchorAt(event->position().toPoint());
    update();
}

void AnswerText::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_selecting && (event->buttons() & Qt::LeftButton) && !m_cursor.isNull()) {
        m_cursor.setPosition(documentPosition(pos), QTextCursor::KeepAnchor);
        update();
        return;
    }
    if (m_doc)
        setCursor(anchorAt(pos).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void AnswerText::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    const QString anchor = anchorAt(event->position().toPoint());
    const bool click = m_cursor.isNull() || !m_cursor.hasSelection();
    if (click && !anchor.isEmpty() && anchor == m_pressedAnchor) {
        // Queued: the question it asks runs its own loop, not inside this event.
        QTimer::singleShot(0, this, [this, anchor] { emit linkActivated(anchor); });
    }
    m_pressedAnchor.clear();
}

void AnswerText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    document();
    m_cursor = QTextCursor(m_doc.get());
    m_cursor.setPosition(documentPosition(event->position().toPoint()));
    m_cursor.select(QTextCursor::WordUnderCursor);
    update();
}

void AnswerText::copySelection() const
{
    if (m_cursor.isNull() || !m_cursor.hasSelection())
        return;
    ClipboardService::instance().setText(selectedText());
}

QString AnswerText::selectedText() const
{
    if (m_cursor.isNull() || !m_cursor.hasSelection())
        return QString();
    // Paragraph and line separators of the document read as line feeds.
    QString text = m_cursor.selection().toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void AnswerText::selectAll()
{
    document();
    m_cursor = QTextCursor(m_doc.get());
    m_cursor.select(QTextCursor::Document);
    update();
}

void AnswerText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QFrame::keyPressEvent(event);
}

void AnswerText::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(TurnCard::tr("复制"));
    copy->setEnabled(!m_cursor.isNull() && m_cursor.hasSelection());
    QAction* all = menu.addAction(TurnCard::tr("全选"));
    // The card may rebuild its answer while the menu is open.
    QPointer<AnswerText> self(this);
    QAction* chosen = menu.exec(event->globalPos());
    if (!self)
        return;
    if (chosen == copy)
        copySelection();
    else if (chosen == all)
        selectAll();
}

void AnswerText::focusOutEvent(QFocusEvent* event)
{
    // The selection of one piece goes when another is clicked, not when a
    // menu of this one opens.
    if (event->reason() != Qt::PopupFocusReason && !m_cursor.isNull() && m_cursor.hasSelection()) {
        m_cursor.clearSelection();
        update();
    }
    QFrame::focusOutEvent(event);
}

void AnswerText::changeEvent(QEvent* event)
{
    // A new font or style sheet (theme, language) lays the text out anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange) {
        if (m_doc && event->type() == QEvent::FontChange && m_doc->defaultFont() != font())
            m_doc->setDefaultFont(font());
        if (event->type() == QEvent::PaletteChange && (!m_highlight.isEmpty() || m_kind == Kind::Markdown)) {
            dropDocument();  // marks and links take the new colours
        } else {
            m_heights.clear();
            m_estimates.clear();
            updateGeometry();
        }
    }
    QFrame::changeEvent(event);
}

QString AnswerText::shownText() const
{
    QString text = document()->toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

QString AnswerText::htmlForTesting() const
{
    return document()->toHtml();
}

}  // namespace tessary
