#pragma once

// Writes the system clipboard for the whole program (text, images, image
// files) and reads its text. Always the clipboard, never the X11 selection.

#include "core/singleton.h"

#include <QObject>
#include <QPixmap>
#include <QString>

namespace tessary {

class ClipboardService : public QObject, public Singleton<ClipboardService> {
    Q_OBJECT
public:
    // Files up to this size also go on the clipboard as their own bytes.
    static constexpr qint64 kInlineLimitBytes = 24LL * 1024 * 1024;

    ClipboardService() = default;

    QString text() const;
    void setText(const QString& text);
    // setText, then asks the X server whether it made this program the
    // owner: right after another program took the clipboard, and before
    // this one has handled that news, Qt sets with an older time than the
    // new owner's and the server refuses. Then the news is let in and the
    // text set once more. False when the server still refuses (another
    // program holds the clipboard); away from X11 Qt's word is taken.
    static constexpr int kOwnerNewsWaitMs = 2000;
    bool setTextHeld(const QString& text);
    // What the user is told where setTextHeld answered false.
    static QString refusedText();
    // Text that must not linger: marked for clipboard managers as a secret
    // (they keep no history of it) and taken off the clipboard after
    // clearAfterMs, unless something else has been copied meanwhile.
    static constexpr int kSecretLifetimeMs = 60 * 1000;
    static constexpr char kSecretHintFormat[] = "x-kde-passwordManagerHint";
    void setSecretText(const QString& text, int clearAfterMs = kSecretLifetimeMs);
    void setImage(const QPixmap& pixmap);
    // The file's URL, its bytes under its MIME type (within the limit) and its
    // first decoded frame, all in one clipboard entry. False (clipboard left
    // as it was) when the path names no readable file, or a picture the
    // picture bounds refuse (the sentence in `why`).
    bool setImageFile(const QString& path, QString* why = nullptr);
};

}  // namespace tessary
