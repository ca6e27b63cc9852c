#pragma once

// The capture overlay's export-styling bar beside the selection: a switch
// each for rounded corners, a border and a shadow, and under each switch
// that is on its settings (radius; colour and width; strength). It edits the
// overlay's options in place and says when they changed.

#include "capture/beautify.h"

#include <QString>
#include <QWidget>

class QPushButton;

namespace tessary {

class BeautifyBar : public QWidget {
    Q_OBJECT
public:
    // `options` outlive the bar (the overlay's own, the bar its child).
    BeautifyBar(BeautifyOptions& options, QWidget* overlay);

Q_SIGNALS:
    // An option changed: the preview is repainted.
    void changed();
    // A switch was flipped (the bar has taken its new size): what the
    // overlay says of it.
    void switched(const QString& notice);

private:
    void refreshRows();

    BeautifyOptions& m_options;
    QWidget* m_radiusRow = nullptr;
    QWidget* m_borderRow = nullptr;
    QWidget* m_strengthRow = nullptr;
    QPushButton* m_borderSwatch = nullptr;
};

}  // namespace tessary
