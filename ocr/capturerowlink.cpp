/*
 * Joins two halves that arrive in either order, the row's id and the text: each is recorded, then
 * settle() stores the text once both are in.
 */
#include "ocr/capturerowlink.h"

#include "capture/capturemanager.h"
#include "core/logging.h"
#include "history/storageservice.h"

namespace tessary {

CaptureRowLink* CaptureRowLink::forCurrentCapture(CaptureManager* capture)
{
    const quint64 number = capture ? capture->producedNumber() : 0;
    // With a null capture the link has no parent, so only setText() or drop() frees it.
    return new CaptureRowLink(capture, number);
}

CaptureRowLink::CaptureRowLink(CaptureManager* capture, quint64 number)
    : QObject(capture), m_number(number)
{
    if (capture && number > 0)
        connect(capture, &CaptureManager::producedCommitted, this, &CaptureRowLink::onCommitted);
    else
        m_rowKnown = true;  // nothing will be committed for it
}

void CaptureRowLink::onCommitted(quint64 number, qint64 shotId)
{
    // Commits of other captures arrive here too; a repeat for this one keeps the first id.
    if (number != m_number || m_rowKnown)
        return;
    m_rowKnown = true;
    m_shotId = shotId;
    settle();
}

void CaptureRowLink::setText(const QString& text)
{
    if (m_done)
        return;
    m_text = text;
    m_hasText = true;
    settle();
}

void CaptureRowLink::drop()
{
    if (m_done)
        return;
    m_done = true;
    deleteLater();
}

void CaptureRowLink::settle()
{
    if (m_done || !m_rowKnown || !m_hasText)
        return;
    // Set before the deferred deletion, so calls arriving until then do nothing.
    m_done = true;
    // m_shotId is still -1 when the number was 0, so nothing is written.
    if (m_shotId > 0) {
        if (!StorageService::instance().setOcrText(m_shotId, m_text))
            qCWarning(txService) << "OCR · could not store the text on history row" << m_shotId;
    }
    deleteLater();
}

}  // namespace tessary
