// Capture overlay: the text inside the selection (capture/selectiontext):
// the local engine reads the selection's lines on the first hover, and a
// drag over them copies the covered characters, as in a document.

#include "capture/captureoverlay.h"

#include "platform/clipboardservice.h"
#include "ui/toastnotification.h"

#include <QPointer>

namespace tessary {

namespace {

CaptureOverlay::TextRecognizer& recognizer()
{
    static CaptureOverlay::TextRecognizer r;
    return r;
}

}  // namespace

void CaptureOverlay::setTextRecognizer(TextRecognizer r) { recognizer() = std::move(r); }

void CaptureOverlay::loadSelectionTextBoxes()
{
    if (m_selection.isNull() || m_selText.requested() || m_regionPicker || m_toolArmed)
        return;
    const TextRecognizer& r = recognizer();
    if (!r.available || !r.recognize || !r.available()) {
        // Asked again only for the next selection.
        m_selText.setRequested(true);
        return;
    }
    if (m_selectionSource.isNull())
        cacheSelectionSource();
    if (m_selectionSource.isNull())
        return;
    m_selText.setRequested(true);
    // Lines for a selection that has since moved or changed lie over other
    // pixels: the answer counts only while no reset came in between.
    const int generation = m_selText.generation();
    QPointer<CaptureOverlay> self(this);
    r.recognize(
        m_selectionSource,
        [self, generation](const QList<TextLine>& lines) {
            if (self && self->m_selText.answer(generation, lines))
                self->update();
        },
        [self, generation](const QString&) {
            if (self)
                self->m_selText.failed(generation);
        });
}

void CaptureOverlay::resetSelectionText()
{
    m_selText.reset();
}

void CaptureOverlay::copySelectionSelectedText()
{
    const QString t = m_selText.selectedText(m_selection);
    if (t.isEmpty())
        return;
    if (ClipboardService::instance().setTextHeld(t))
        ToastNotification::notifyCopied(t);
    else
        ToastNotification::notify(tr("Tessary · 复制失败"), ClipboardService::refusedText());
}

bool CaptureOverlay::pressSelectionText(const QPoint& p)
{
    loadSelectionTextBoxes();
    if (m_selText.hit(p, m_selection) >= 0) {
        m_state = DragMode::SelectingText;
        m_selText.begin(p);
        setCursor(Qt::IBeamCursor);
        update();
        return true;
    }
    if (m_selText.clearHighlight())
        update();
    return false;
}

void CaptureOverlay::dragSelectionText(const QPoint& p)
{
    m_selText.dragTo(p);
    update();
}

void CaptureOverlay::endSelectionText()
{
    m_state = DragMode::Idle;
    if (m_selText.end(m_selection))
        copySelectionSelectedText();
    setCursor(Qt::IBeamCursor);
    update();
}

bool CaptureOverlay::hoverSelectionText(const QPoint& p)
{
    if (m_regionPicker || m_toolArmed || m_state != DragMode::Idle)
        return false;
    loadSelectionTextBoxes();
    setCursor(m_selText.hit(p, m_selection) >= 0 ? Qt::IBeamCursor : Qt::SizeAllCursor);
    return true;
}

bool CaptureOverlay::clearSelectionTextHighlight()
{
    if (!m_selText.clearHighlight())
        return false;
    update();
    return true;
}

}  // namespace tessary
