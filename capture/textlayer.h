#pragma once

// The geometry of a text layer: recognised lines (image logical pixels)
// mapped onto a widget (a zoomed pin, or the capture overlay's selection at
// scale 1), the characters a drag covers in reading order, and the
// web-search address for selected text. Pure functions, so the pin, the
// overlay and their tests share one definition.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QUrl>

namespace tessary::textlayer {

struct Box {
    QString text;
    QRect rect;  // image logical pixels
};

struct Segment {
    QRect rect;  // widget coordinates
    QString text;
};

// The web search the text menu opens; the text goes after "q=".
inline constexpr const char* kSearchAddress = "https://www.bing.com/search?q=";

// A box's rectangle on the pin: scaled from the image's logical size onto
// the content rectangle (fractions dropped). Null when the size is empty.
QRect mapToWidget(const QRect& imageRect, const QRect& content, const QSizeF& logicalSize);

// The last box (in list order) whose mapped rectangle holds p; -1 for none.
int hitTest(const QList<Box>& boxes, const QRect& content, const QSizeF& logicalSize, const QPoint& p);

// The covered characters of each box the selection touches, top to bottom
// (equal tops left to right). Empty for an invalid selection.
QList<Segment> selectedSegments(const QList<Box>& boxes, const QRect& content,
                                const QSizeF& logicalSize, const QRect& selection);

// The segments' texts, one per line.
QString joinedText(const QList<Segment>& segments);

// A drag selects only when its larger side is more than 3 px; smaller is a click.
bool isDragSelection(const QRect& selection);

// The search address with the text percent-encoded as UTF-8, only the
// unreserved characters (letters, digits, "-._~") kept as they are.
QUrl webSearchUrl(const QString& text);

}  // namespace tessary::textlayer
