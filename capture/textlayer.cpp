// Text-layer geometry shared by pins and the capture overlay: mapping, hit
// test, selected characters, web-search address.

#include "capture/textlayer.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace tessary::textlayer {

// Scales a box from the logical size to the content rectangle and moves it there, cutting each
// value down to whole pixels. With a logical size of 200x100 and content of 400x200 at (10,20),
// the box (50,10) 30x12 becomes (110,40) 60x24. A logical size that rounds to zero gives a null
// rectangle, which nothing hits.
QRect mapToWidget(const QRect& r, const QRect& c, const QSizeF& logicalSize)
{
    const int lw = int(std::lround(logicalSize.width()));
    const int lh = int(std::lround(logicalSize.height()));
    if (lw <= 0 || lh <= 0)
        return {};
    const double sx = double(c.width()) / lw;
    const double sy = double(c.height()) / lh;
    return QRect(c.left() + int(r.x() * sx), c.top() + int(r.y() * sy), int(r.width() * sx),
                 int(r.height() * sy));
}

int hitTest(const QList<Box>& boxes, const QRect& content, const QSizeF& logicalSize, const QPoint& p)
{
    // Backwards, so that of overlapping boxes the last in the list wins.
    for (int i = int(boxes.size()) - 1; i >= 0; --i) {
        if (mapToWidget(boxes.at(i).rect, content, logicalSize).contains(p))
            return i;
    }
    return -1;
}

QList<Segment> selectedSegments(const QList<Box>& boxes, const QRect& content,
                                const QSizeF& logicalSize, const QRect& sel)
{
    QList<Segment> segments;
    if (boxes.isEmpty() || sel.right() < sel.left() || sel.bottom() < sel.top())
        return segments;
    QList<int> hit;
    for (int i = 0; i < boxes.size(); ++i) {
        if (mapToWidget(boxes.at(i).rect, content, logicalSize).intersects(sel))
            hit << i;
    }
    // Reading order: by top edge, then by left edge where the tops are equal. The first and last
    // places in it decide below which lines are cut.
    std::stable_sort(hit.begin(), hit.end(), [&](int a, int b) {
        const QRect& ra = boxes.at(a).rect;
        const QRect& rb = boxes.at(b).rect;
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    const int n = int(hit.size());
    for (int k = 0; k < n; ++k) {
        const Box& box = boxes.at(hit.at(k));
        const QRect m = mapToWidget(box.rect, content, logicalSize);
        const int len = int(box.text.size());
        const int w = m.width();
        if (len == 0 || w < 1)
            continue;
        // Character positions as if all characters of the line were equally wide. A 100 px line of
        // 10 characters at x = 0, selected from 23 to 57, gives 2.3 and 5.7, so characters 2 to 5
        // are taken.
        const double a = double(sel.left() - m.left()) / w * len;
        const double b = double(sel.right() - m.left()) / w * len;
        int start = 0;
        int end = len;
        // A single line is cut at both ends. With several, the first runs from the drag's left
        // edge to its end, the last from its start to the drag's right edge, and those between are
        // taken whole.
        if (n == 1) {
            start = std::clamp(int(std::floor(a)), 0, len);
            end = std::clamp(int(std::ceil(b)), 0, len);
            if (start >= end)
                continue;
        } else if (k == 0) {
            start = int(std::floor(a));
            if (start < 0)
                start = 0;
            else if (start >= len)
                continue;
        } else if (k == n - 1) {
            end = int(std::ceil(b));
            if (end <= 0)
                continue;
            if (end > len)
                end = len;
        }
        const int x0 = int(double(start) / len * w);
        const int x1 = int(double(end) / len * w);
        // At least 1 px wide, as a character in a very narrow box can round down to nothing.
        segments.append({QRect(m.left() + x0, m.top(), std::max(1, x1 - x0), m.height()),
                         box.text.mid(start, end - start)});
    }
    return segments;
}

QString joinedText(const QList<Segment>& segments)
{
    QStringList parts;
    for (const Segment& s : segments)
        parts << s.text;
    return parts.join(QLatin1Char('\n'));
}

bool isDragSelection(const QRect& selection)
{
    return std::max(selection.width(), selection.height()) > 3;
}

QUrl webSearchUrl(const QString& text)
{
    // Reserved characters in the text are encoded too, so "a&b" goes in as "a%26b" and cannot
    // split the address. StrictMode then takes the result as it is, without repairs.
    const QByteArray encoded = text.toUtf8().toPercentEncoding();
    return QUrl::fromEncoded(QByteArray(kSearchAddress) + encoded, QUrl::StrictMode);
}

}  // namespace tessary::textlayer
