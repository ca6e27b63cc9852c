/*
 * Makes up pages to scroll through, paints what the screen would show at each scroll position, and
 * scores the image stitched from those frames. page() turns a kind of content into text lines and
 * fixed bands, and tops() turns a session's steps into pixel positions. frame() and reference()
 * share one painter, so a correct stitch can equal the reference byte for byte. runService() feeds
 * the frames to the one shared ScrollCaptureService and passes the result to judge(), which
 * repaints the page at the height the image turned out to have. The text comes from fixed
 * formulas, so a session gets the same input on each run.
 */
#include "tests/capture/scrollcorpus.h"

#include "capture/scrollcaptureservice.h"

#include <QFont>
#include <QObject>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstring>

namespace scrollcorpus {

namespace {

QStringList numberedLines(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("line %1  The quick brown fox jumps over the lazy dog -- scroll capture test row %2")
                   .arg(i, 4, 10, QLatin1Char('0'))
                   .arg(i);
    return out;
}

// Functions that differ only in their number: braces, blank lines and
// return statements repeat every nine lines.
QStringList codeLines(int functions)
{
    QStringList out;
    // Of the nine lines only the first and the seventh hold the number, so text shifted by one
    // whole function still matches in seven lines out of nine.
    for (int i = 1; i <= functions; ++i) {
        out << QStringLiteral("int handler_%1(int value)").arg(i) << QStringLiteral("{")
            << QStringLiteral("    if (value < 0) {") << QStringLiteral("        return 0;") << QStringLiteral("    }")
            << QString() << QStringLiteral("    return value * %1;").arg(i) << QStringLiteral("}") << QString();
    }
    return out;
}

// Pseudo-random sentences that depend on the seed alone: the same count and seed give the same
// lines. The arithmetic is unsigned and wraps at 32 bits by design.
QStringList prose(int count, int seed)
{
    static const char* const kWords[] = {"scroll", "capture", "stitches", "every", "frame", "into", "one",
                                         "tall", "image", "without", "losing", "a", "single", "line", "of",
                                         "text", "while", "the", "page", "moves"};
    QStringList out;
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < count; ++i) {
        QString line;
        // Between 4 and 12 words, taken from the state that the previous line left behind.
        const int words = 4 + int((state >> 7) % 9);
        for (int w = 0; w < words; ++w) {
            state = state * 1664525u + 1013904223u;
            if (!line.isEmpty())
                line += QLatin1Char(' ');
            // The 20 is the number of entries in kWords and has to change with the list. The shift
            // skips the low bits, which repeat after short cycles in a generator of this kind.
            line += QLatin1String(kWords[(state >> 11) % 20]);
        }
        out << line;
    }
    return out;
}

// The two seeds start the text before and after the gap at different points of the word sequence.
// At 13 pixels a line, 30 blank lines make 390 rows and 80 make 1040, against a region of 485.
QStringList blankStretch(int before, int blank, int after)
{
    QStringList out = prose(before, 1);
    for (int i = 0; i < blank; ++i)
        out << QString();
    out << prose(after, 2);
    return out;
}

QFont pageFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(11);
    f.setStyleHint(QFont::TypeWriter);
    // Crisp like a terminal's bitmap font: a different digit is only a few pixels.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Scrolling content alone; the fixed header and footer are not counted. 400 lines of 13 pixels
// give 5200.
int contentPixels(const Page& page)
{
    return int(page.lines.size()) * page.lineHeight;
}

// The page scrolled `top` rows down, `height` rows of it.
QImage paintFrame(const Page& page, int top, int height, bool cursorFilled, bool firstPrompt)
{
    QImage img(page.width, height, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    QPainter p(&img);
    p.setFont(pageFont());
    p.setPen(QColor(20, 20, 20));
    const int bandTop = page.header;
    const int bandBottom = height - page.footer;
    // The content is clipped to the space between the bands, so half lines at its edges never show
    // through the header or footer painted afterwards.
    p.setClipRect(0, bandTop, page.width, bandBottom - bandTop);
    // Content row `top` lands just under the header: with a header of 36 and top 26, the third
    // line (content row 26) is drawn from frame row 36.
    p.translate(0, bandTop - top);
    const int first = std::max(0, top / page.lineHeight);
    const int last = std::min(int(page.lines.size()) - 1, (top + bandBottom - bandTop) / page.lineHeight);
    for (int i = first; i <= last; ++i)
        p.drawText(4, i * page.lineHeight + 10, page.lines.at(i));
    p.resetTransform();
    p.setClipping(false);
    if (page.header > 0) {
        p.fillRect(0, 0, page.width, page.header, QColor(38, 34, 26));
        p.setPen(QColor(240, 235, 227));
        p.drawText(QRect(10, 0, page.width - 20, page.header), Qt::AlignVCenter, QStringLiteral("Release notes · fixed header"));
    }
    if (page.statusLine && firstPrompt) {
        // A pager's first prompt: the file's name, in reverse video.
        const int row = height - page.footer;
        const QString name = QStringLiteral("/var/log/installer/syslog");
        // Seven pixels a character is the cell width assumed for pageFont(); a change of font or
        // size has to change this box and the cursor's place below.
        p.fillRect(4, row, 7 * int(name.size()), page.lineHeight, QColor(20, 20, 20));
        p.setPen(QColor(255, 255, 255));
        p.drawText(4, row + 10, name);
    } else if (page.statusLine) {
        const int row = height - page.footer;
        p.setPen(QColor(20, 20, 20));
        p.drawText(4, row + 10, QStringLiteral(":"));
        // One cell to the right of the ":" drawn at 4. The hollow form is shrunk by one because
        // drawRect() paints one pixel beyond the rectangle's width and height.
        const QRect cursor(11, row, 7, page.lineHeight);
        if (cursorFilled)
            p.fillRect(cursor, QColor(20, 20, 20));
        else
            p.drawRect(cursor.adjusted(0, 0, -1, -1));
    } else if (page.footer > 0) {
        p.fillRect(0, height - page.footer, page.width, page.footer, QColor(230, 230, 226));
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRect(10, height - page.footer, page.width - 20, page.footer), Qt::AlignVCenter,
                   QStringLiteral("page 1 of 1 · fixed footer"));
    }
    return img;
}

}  // namespace

QList<Content> allContents()
{
    return {Content::Numbered, Content::Code, Content::BlankStretch, Content::LongBlankStretch,
            Content::HeaderFooter, Content::TerminalStatus};
}

// No case covers a value outside the enum; it gets an empty name.
QString contentName(Content content)
{
    switch (content) {
    case Content::Numbered: return QStringLiteral("numbered rows");
    case Content::Code: return QStringLiteral("code listing");
    case Content::BlankStretch: return QStringLiteral("blank stretch");
    case Content::LongBlankStretch: return QStringLiteral("long blank stretch");
    case Content::HeaderFooter: return QStringLiteral("header and footer");
    case Content::TerminalStatus: return QStringLiteral("pager status line");
    }
    return QString();
}

Page page(Content content)
{
    Page p;
    p.name = contentName(content);
    switch (content) {
    case Content::Numbered:
        p.lines = numberedLines(400);
        break;
    case Content::Code:
        p.lines = codeLines(44);
        break;
    case Content::BlankStretch:
        // Shorter than the region: some text is in every frame.
        p.lines = blankStretch(50, 30, 250);
        break;
    case Content::LongBlankStretch:
        // Taller than the region: frames with nothing but blank rows.
        p.lines = blankStretch(50, 80, 250);
        break;
    case Content::HeaderFooter:
        p.lines = numberedLines(400);
        p.header = 36;
        p.footer = 28;
        break;
    case Content::TerminalStatus:
        // A terminal's last row and the padding below it.
        p.lines = numberedLines(400);
        p.footer = p.lineHeight + 4;
        p.statusLine = true;
        break;
    }
    return p;
}

// Even text lines give a filled cursor and odd ones a hollow one: top 13 is hollow, top 26 filled.
// A step of an odd number of lines flips it, an even one leaves it.
bool cursorFilledAt(const Page& page, int top)
{
    return (top / page.lineHeight) % 2 == 0;
}

QImage frame(const Page& page, int top, int height)
{
    return paintFrame(page, top, height, cursorFilledAt(page, top), top == 0);
}

// Painted from the top of the page, yet with the ":" prompt instead of the file's name, since the
// footer of a finished scroll comes from a later frame.
QImage reference(const Page& page, int contentRows, bool cursorFilled)
{
    return paintFrame(page, 0, page.header + contentRows + page.footer, cursorFilled, false);
}

const char* const kLargerThanTheRegion = "larger than the region";

QList<StepPattern> stepPatterns()
{
    // The round brackets matter: QList<int>(110, 1) is 110 steps of one line, where braces would
    // give the two steps 110 and 1. In the last pattern 40 lines are 520 pixel rows, more than the
    // region's 485, so two frames share nothing.
    return {
        {QStringLiteral("1 row"), QList<int>(110, 1)},
        {QStringLiteral("5 rows"), QList<int>(22, 5)},
        {QStringLiteral("10 rows"), QList<int>(11, 10)},
        {QStringLiteral("20 rows"), QList<int>(6, 20)},
        {QStringLiteral("mixed"), {3, 17, 8, 25, 1, 12, 6, 20, 2, 14}},
        {QLatin1String(kLargerThanTheRegion), {20, 40, 20}},
    };
}

// One entry for each step; the first frame at 0 is not in the list. A step past the end stops at
// the last full frame, so further steps repeat that position.
QList<int> tops(const Session& session)
{
    const Page p = page(session.content);
    const int maxTop = std::max(0, contentPixels(p) - (session.height - p.header - p.footer));
    QList<int> out;
    int top = 0;
    for (int step : session.steps) {
        top = std::min(maxTop, top + step * p.lineHeight);
        out << top;
    }
    return out;
}

Outcome judge(const Session& session, const QImage& image, bool lost, bool ambiguous)
{
    const Page p = page(session.content);
    Outcome out;
    // Brought to the reference's format, four bytes a pixel, because the rows are compared as raw
    // memory below.
    out.image = image.convertToFormat(QImage::Format_RGB32);
    out.lost = lost;
    out.ambiguous = ambiguous;
    out.told = lost || ambiguous;
    const QList<int> t = tops(session);
    // The frame's height already includes the bands. 22 steps of 5 lines scroll 1430 rows, so with
    // a height of 485 the image should have 1915.
    out.wantedRows = (t.isEmpty() ? 0 : t.last()) + session.height;
    const int contentRows = out.image.height() - p.header - p.footer;
    if (out.image.isNull() || contentRows <= 0) {
        out.wrongSeam = true;
        return out;
    }
    // The status line's cursor is whatever the frame the footer came from showed.
    out.wrongSeam = true;
    // wrongSeam starts true and one matching reference clears it, so a pager page passes with
    // either form of the cursor.
    for (bool filled : p.statusLine ? QList<bool>{true, false} : QList<bool>{true}) {
        // The reference takes the image's own height, so a stitch that stopped early but correctly
        // counts as short and not as a wrong seam.
        const QImage want = reference(p, contentRows, filled);
        bool differs = want.size() != out.image.size();
        for (int y = 0; y < want.height() && !differs; ++y)
            differs = std::memcmp(want.constScanLine(y), out.image.constScanLine(y), size_t(want.width()) * 4) != 0;
        out.wrongSeam = out.wrongSeam && differs;
    }
    out.exact = !out.wrongSeam && out.image.height() == out.wantedRows;
    return out;
}

Outcome runService(const Session& session)
{
    using tessary::ScrollCaptureService;
    ScrollCaptureService& svc = ScrollCaptureService::instance();
    const Page p = page(session.content);
    int top = 0;
    // The rectangle asked for is ignored; the frame depends on `top`, which the loop below has to
    // set before each captureNow().
    svc.setFrameSource([&](const QRect&) { return frame(p, top, session.height); });
    bool lost = false;
    bool ambiguous = false;
    QImage image;
    // Ties the connections to this call: when it goes out of scope they end, and no later signal
    // can reach the local variables captured by reference.
    QObject context;
    QObject::connect(&svc, &ScrollCaptureService::trackingLost, &context, [&] { lost = true; });
    QObject::connect(&svc, &ScrollCaptureService::offsetAmbiguous, &context, [&] { ambiguous = true; });
    QObject::connect(&svc, &ScrollCaptureService::finishedWithImage, &context,
                     [&](const QPixmap& pm) { image = pm.toImage(); });
    // If the service refuses to start, the image stays null and judge() reports a wrong seam. The
    // image is read right after finish(), so finishedWithImage has to arrive before that call
    // returns.
    if (svc.start(QRect(0, 0, p.width, session.height))) {
        for (int t : tops(session)) {
            top = t;
            svc.captureNow();
        }
        svc.finish();
    }
    // The service outlives this call, and the frame source refers to its local variables, so it
    // must be taken away before returning.
    svc.setFrameSource({});
    return judge(session, image, lost, ambiguous);
}

// The worst news comes first: a wrong seam hides everything else, and "ambiguous" wins when track
// was lost as well.
QString describe(const Outcome& o)
{
    if (o.wrongSeam)
        return QStringLiteral("WRONG SEAM (%1 rows)").arg(o.image.height());
    if (o.exact)
        return QStringLiteral("AE 0 (%1 rows)").arg(o.image.height());
    return QStringLiteral("%1 (%2 of %3 rows, AE 0 so far)")
        .arg(o.told ? (o.ambiguous ? QStringLiteral("told: ambiguous") : QStringLiteral("told: lost"))
                    : QStringLiteral("SHORT, NOT TOLD"))
        .arg(o.image.height())
        .arg(o.wantedRows);
}

}  // namespace scrollcorpus
