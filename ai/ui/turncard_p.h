#pragma once

// Small pieces shared by the turn card's source files.

#include <QString>
#include <QTextDocument>

class QLabel;
class QWidget;

namespace tessary::turncard_p {

// A document that never fetches anything: images, style sheets and every
// other resource come back empty whatever their address.
class InertDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// A label showing text literally, with an object name for the style sheet.
QLabel* textLabel(const QString& text, const char* objectName, QWidget* parent);
void repolish(QWidget* w);
// The row text of a step refused by a gate; an empty or unknown gate reads
// as a refusal without naming a switch.
QString deniedText(const QString& gate);

}  // namespace tessary::turncard_p
