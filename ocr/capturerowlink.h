#pragma once

// Ties a text read from a capture to that capture's own history row. The row
// is committed only after the capture's background work has run, later than
// the OCR request starts and possibly after the text is read, so the link
// waits for whichever of the two comes second. Never the newest row of the
// history: that one may belong to an earlier capture.

#include <QObject>
#include <QPointer>
#include <QString>

namespace tessary {

class CaptureManager;

class CaptureRowLink : public QObject {
    Q_OBJECT
public:
    // For the capture the manager is handing out right now (read inside the
    // emission of its request signal). Null capture: a link that stores
    // nowhere.
    static CaptureRowLink* forCurrentCapture(CaptureManager* capture);

    // Stores the text on the row (now, or once the row is committed) and then
    // goes away. When the capture gets no row, the text is stored nowhere.
    void setText(const QString& text);
    // No text will come: the link goes away.
    void drop();

    quint64 number() const { return m_number; }

private:
    CaptureRowLink(CaptureManager* capture, quint64 number);
    void onCommitted(quint64 number, qint64 shotId);
    void settle();

    quint64 m_number = 0;
    qint64 m_shotId = -1;
    bool m_rowKnown = false;
    bool m_hasText = false;
    bool m_done = false;
    QString m_text;
};

}  // namespace tessary
