// Text inside the selection: the local engine reads the selection's lines
// on the first hover, and a drag over them copies the covered characters,
// as in a document.

#include "capture/captureoverlay.h"

#include "capture/textlayer.h"
#include "platform/clipboardservice.h"
#include "ui/toastnotification.h"

#include <QPainter>
#include <QPointer>

namespace tessary {

namespace {

const QColor kSelTextAccent(0xFF, 0x9F, 0x45);

CaptureOverlay::TextRecognizer& recognizer()
{
    static CaptureOverlay::TextRecognizer r;
    return r;
}

QList<textlayer::Box> asBoxes(const QList<CaptureOverlay::TextLine>& lines)
{
    QList<textlayer::Box> boxes;
    boxes.reserve(lines.size());
    for (const CaptureOverlay::TextLine& l : lines)
        boxes.append({l.text, l.rect});
    return boxes;
}

}  // namespace

void CaptureOverlay::setTextRecognizer(TextRecognizer r) { recognizer() = std::move(r); }

void CaptureOverlay::loadSelectionTextBoxes()
{
    if (m_selection.isNull() || m_selTextRequested || m_regionPicker || m_toolArmed)
        return;
    const TextRecognizer& r = recognizer();
    if (!r.available || !r.recognize || !r.available()) {
        // Asked again only for the next selection.
        m_selTextRequested = true;
        return;
    }
    if (m_selectionSource.isNull())
        cacheSelectionSource();
    if (m_selectionSource.isNull())
        return;
    m_selTextRequested = true;
    // Lines for a selection that has since moved or changed lie over other
    // pixels: the answer counts only while no reset came in between.
    const int generation = m_selTextGeneration;
    QPointer<CaptureOverlay> self(this);
    r.recognize(
        m_selectionSource,
        [self, generation](const QList<TextLine>& lines) {
            if (!self || generation != self->m_selTextGeneration)
                return;
            self->m_selTextBoxes = lines;
            self->update();
        },
        [self, generation](const QString&) {
            if (!self || generation != self->m_selTextGeneration)
                return;
            self->m_selTextRequested = false;
        });
}

void CaptureOverlay::resetSelectionText()
{
    ++m_selTextGeneration;
    m_selTextRequested = false;
    m_selTextBoxes.clear();
    m_selectingText = false;
    m_selTextRect = QRect();
}

QRect CaptureOverlay::mapSelTextBoxToWidget(const QRect& r) const { return r.translated(m_selection.topLeft()); }

int CaptureOverlay::hitTestSelText(const QPoint& p) const
{
    for (int i = int(m_selTextBoxes.size()) - 1; i >= 0; --i) {
        if (mapSelTextBoxToWidget(m_selTextBoxes.at(i).rect).contains(p))
            return i;
    }
    return -1;
}

QList<textlayer::Segment> CaptureOverlay::selectionSelectedSegments() const
{
    // The selection image is at the overlay's own scale: mapping it onto the
    // selection rectangle is a plain translation.
    return textlayer::selectedSegments(asBoxes(m_selTextBoxes), m_selection, QSizeF(m_selection.size()),
                                       m_selTextRect);
}

QString CaptureOverlay::selectionSelectedText() const
{
    return textlayer::joinedText(selectionSelectedSegments());
}

void CaptureOverlay::copySelectionSelectedText()
{
    const QString t = selectionSelectedText();
    if (t.isEmpty())
        return;
    ClipboardService::instance().setText(t);
    ToastNotification::notifyCopied(t);
}

bool CaptureOverlay::pressSelectionText(const QPoint& p)
{
    loadSelectionTextBoxes();
    if (hitTestSelText(p) >= 0) {
        m_state = DragMode::SelectingText;
        m_selectingText = true;
        m_selTextAnchor = p;
        m_selTextRect = QRect(p, QSize(1, 1));
        setCursor(Qt::IBeamCursor);
        update();
        return true;
    }
    if (!m_selTextRect.isNull()) {
        m_selTextRect = QRect();
        update();
    }
    return false;
}

void CaptureOverlay::dragSelectionText(const QPoint& p)
{
    m_selTextRect = QRect(m_selTextAnchor, p).normalized();
    update();
}

void CaptureOverlay::endSelectionText()
{
    m_state = DragMode::Idle;
    m_selectingText = false;
    if (textlayer::isDragSelection(m_selTextRect) && !selectionSelectedText().isEmpty())
        copySelectionSelectedText();
    else
        m_selTextRect = QRect();
    setCursor(Qt::IBeamCursor);
    update();
}

bool CaptureOverlay::hoverSelectionText(const QPoint& p)
{
    if (m_regionPicker || m_toolArmed || m_state != DragMode::Idle)
        return false;
    loadSelectionTextBoxes();
    setCursor(hitTestSelText(p) >= 0 ? Qt::IBeamCursor : Qt::SizeAllCursor);
    return true;
}

bool CaptureOverlay::clearSelectionTextHighlight()
{
    if (m_selTextRect.isNull())
        return false;
    m_selTextRect = QRect();
    m_selectingText = false;
    update();
    return true;
}

void CaptureOverlay::paintSelectionText(QPainter& p) const
{
    if (!m_selTextRect.isValid() || m_selTextBoxes.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    QColor hl = kSelTextAccent;
    hl.setAlpha(64);
    for (const textlayer::Segment& s : selectionSelectedSegments())
        p.fillRect(s.rect, hl);
    if (m_selectingText) {
        QColor fill = kSelTextAccent;
        fill.setAlpha(14);
        p.setBrush(fill);
        p.setPen(QPen(kSelTextAccent, 1, Qt::DashLine));
        p.drawRect(m_selTextRect);
    }
    p.restore();
    p.setRenderHint(QPainter::Antialiasing, true);
}

}  // namespace tessary
