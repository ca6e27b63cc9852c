/*
 * Paints the page a text file describes while recording the ink box of each line, and scores the
 * lines an engine read against the painted ones. Directives are taken top to bottom with a current
 * font and colour, so each affects only what follows it. Scoring joins painted and read boxes that
 * overlap into groups, turns both sides of a group into text by the same row sorting and space
 * rules, and sums the edit distances, so a space beside a CJK character is not an error.
 */
#include "tests/support/ocrcorpus.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace tessary::test::ocrcorpus {

namespace {

// Covers CJK punctuation, kana, ideographs and full-width forms. Either half of a surrogate pair
// counts too, which takes in the rarer ideographs but also any other character beyond the BMP.
bool isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x3000 && u <= 0x303F) || (u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) ||
           (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF) ||
           c.isSurrogate();
}

QString normalised(const QString& text)
{
    const QString collapsed = text.simplified();
    QString out;
    out.reserve(collapsed.size());
    for (int i = 0; i < collapsed.size(); ++i) {
        const QChar c = collapsed.at(i);
        // After simplified() each space is single and stands between two other characters, so its
        // neighbours decide: "中 A" becomes "中A", while "a b" keeps its space.
        if (c == QLatin1Char(' ')) {
            const bool before = !out.isEmpty() && isCjk(out.back());
            const bool after = i + 1 < collapsed.size() && isCjk(collapsed.at(i + 1));
            if (before || after)
                continue;
        }
        out += c;
    }
    return out;
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

}  // namespace

std::optional<Page> render(const QString& pageFile, QString* error)
{
    QFile file(pageFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(error, QStringLiteral("cannot read %1").arg(pageFile));
        return std::nullopt;
    }
    Page page;
    page.name = QFileInfo(pageFile).completeBaseName();
    QFont font;
    QColor colour(Qt::black);
    // Empty until the page line is read, so it also tells a missing page line from a repeated one.
    std::optional<QPainter> painter;
    // An open "lines" block: where its next line goes.
    bool inBlock = false;
    QPoint blockAt;
    int blockStep = 0;

    const auto draw = [&](int x, int y, QString text) {
        QColor c = colour;
        // The prefix "@#rrggbb " is nine characters: the colour is the seven from index 1, index 8
        // is the separator and the text starts at 9.
        if (text.startsWith(QLatin1String("@#")) && text.size() >= 9) {
            c = QColor(text.mid(1, 7));
            text = text.mid(9);
        }
        const QFontMetrics fm(font);
        // Leading spaces are painted but are no ink, so their advance moves the recorded box
        // instead: two spaces of 8 px put it 16 px further right.
        int lead = 0;
        while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
            ++lead;
        const QString shown = text.trimmed();
        if (shown.isEmpty())
            return;
        painter->setFont(font);
        painter->setPen(c);
        painter->drawText(QPoint(x, y + fm.ascent()), text);
        // The ink's box, as an engine reports a line: rows are grouped by
        // their centres and heights, so the painted lines must be measured
        // the way the read ones are.
        const int left = x + fm.horizontalAdvance(text.left(lead));
        const QRect ink = fm.tightBoundingRect(shown);
        page.lines.append({shown, QRect(left + ink.left(), y + fm.ascent() + ink.top(), ink.width(), ink.height())});
    };

    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        const QString raw = in.readLine();
        ++number;
        const auto bad = [&](const QString& why) {
            fail(error, QStringLiteral("%1:%2: %3").arg(pageFile).arg(number).arg(why));
        };
        // This comes before comments and blank lines are skipped: inside a block a line starting
        // with # is painted, and an empty one still moves down a step. The raw line is passed on
        // so that its indent survives.
        if (inBlock) {
            if (raw.trimmed() == QLatin1String("end")) {
                inBlock = false;
                continue;
            }
            draw(blockAt.x(), blockAt.y(), raw);
            blockAt.ry() += blockStep;
            continue;
        }
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Without a space indexOf gives -1, and left(-1) returns the whole line, so a directive
        // without arguments still reaches its own check and message.
        const int space = line.indexOf(QLatin1Char(' '));
        const QString word = line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1);
        const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (word == QLatin1String("page")) {
            if (args.size() != 3 || painter) {
                bad(QStringLiteral("page W H #colour, once"));
                return std::nullopt;
            }
            page.image = QImage(args[0].toInt(), args[1].toInt(), QImage::Format_RGB32);
            page.image.fill(QColor(args[2]));
            painter.emplace(&page.image);
            painter->setRenderHint(QPainter::TextAntialiasing, true);
            continue;
        }
        if (!painter) {
            bad(QStringLiteral("the page line comes first"));
            return std::nullopt;
        }
        if (word == QLatin1String("font")) {
            const QStringList parts = rest.split(QLatin1Char(','));
            if (parts.size() < 2) {
                bad(QStringLiteral("font FAMILY, PX[, bold]"));
                return std::nullopt;
            }
            font = QFont(parts[0].trimmed());
            // A size in pixels rather than points keeps the text equally large whatever the
            // screen's DPI.
            font.setPixelSize(parts[1].trimmed().toInt());
            font.setBold(parts.size() > 2 && parts[2].trimmed() == QLatin1String("bold"));
            font.setHintingPreference(QFont::PreferFullHinting);
        } else if (word == QLatin1String("color")) {
            colour = QColor(rest.trimmed());
        } else if (word == QLatin1String("fill")) {
            if (args.size() < 5) {
                bad(QStringLiteral("fill X Y W H #colour [radius]"));
                return std::nullopt;
            }
            const QRect r(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt());
            const int radius = args.size() > 5 ? args[5].toInt() : 0;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, radius > 0);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(args[4]));
            painter->drawRoundedRect(r, radius, radius);
            painter->restore();
        } else if (word == QLatin1String("text")) {
            // One space ends each number and any more belong to the text: "10 20   ab" draws "ab"
            // at 10, 20 with an indent of two spaces.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\d+) (\\d+) (.*)$")).match(rest);
            if (!m.hasMatch()) {
                bad(QStringLiteral("text X Y TEXT"));
                return std::nullopt;
            }
            draw(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3));
        } else if (word == QLatin1String("lines")) {
            if (args.size() != 3) {
                bad(QStringLiteral("lines X Y STEP"));
                return std::nullopt;
            }
            blockAt = QPoint(args[0].toInt(), args[1].toInt());
            blockStep = args[2].toInt();
            inBlock = true;
        } else {
            bad(QStringLiteral("unknown directive %1").arg(word));
            return std::nullopt;
        }
    }
    if (!painter) {
        fail(error, QStringLiteral("%1: no page line").arg(pageFile));
        return std::nullopt;
    }
    // Painting has to end before the image it draws on is handed to the caller.
    painter.reset();
    return page;
}

QString readingText(const QList<Line>& lines)
{
    std::vector<Line> sorted;
    for (const Line& l : lines) {
        if (!l.text.trimmed().isEmpty())
            sorted.push_back(l);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Line& a, const Line& b) { return a.rect.center().y() < b.rect.center().y(); });
    QStringList rows;
    size_t i = 0;
    while (i < sorted.size()) {
        const Line& first = sorted[i];
        std::vector<Line> row{first};
        size_t j = i + 1;
        while (j < sorted.size()) {
            const Line& next = sorted[j];
            // Centres may differ by two fifths of the lower height, but at least 4 px: for heights
            // 20 and 15 that is 6, so centres 100 and 106 share a row and 107 starts a new one.
            // The distance is taken from the row's first line, not the previous one, so a row
            // cannot drift down the page.
            const int slack = std::max(4, std::min(first.rect.height(), next.rect.height()) * 2 / 5);
            if (next.rect.center().y() - first.rect.center().y() > slack)
                break;
            row.push_back(next);
            ++j;
        }
        std::stable_sort(row.begin(), row.end(), [](const Line& a, const Line& b) { return a.rect.left() < b.rect.left(); });
        QStringList parts;
        for (const Line& l : row)
            parts << l.text;
        rows << normalised(parts.join(QLatin1Char(' ')));
        i = j;
    }
    return rows.join(QLatin1Char('\n'));
}

int editDistance(const QString& a, const QString& b)
{
    // Two rows of the table are enough: prev[j] is the cost of turning the first i - 1 characters
    // of a into the first j of b, and cur is the same for i. Characters are UTF-16 units.
    std::vector<int> prev(size_t(b.size()) + 1), cur(size_t(b.size()) + 1);
    for (int j = 0; j <= b.size(); ++j)
        prev[size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        const QChar ca = a.at(i - 1);
        for (int j = 1; j <= b.size(); ++j) {
            const int subst = prev[size_t(j - 1)] + (ca == b.at(j - 1) ? 0 : 1);
            cur[size_t(j)] = std::min({prev[size_t(j)] + 1, cur[size_t(j - 1)] + 1, subst});
        }
        std::swap(prev, cur);
    }
    // The swap leaves the finished row in prev. For an empty a it is still the initial row, which
    // gives the length of b.
    return prev[size_t(b.size())];
}

Errors errors(const QList<Line>& painted, const QList<Line>& read, QList<Mismatch>* mismatches)
{
    // Lines that share rows of the page and overlap across it belong
    // together: groups of them are compared, each in reading order, so that
    // the columns of a page and the rows of a column cannot be paired
    // differently on the two sides.
    const int n = int(painted.size()), m = int(read.size());
    // A union-find forest over both lists: painted line i is node i, read line j is node n + j,
    // and each starts as its own root.
    std::vector<int> parent(size_t(n + m));
    for (int i = 0; i < n + m; ++i)
        parent[size_t(i)] = i;
    const auto find = [&](int i) {
        // Each step also points the node at its grandparent, which keeps later searches short.
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    const auto together = [](const QRect& a, const QRect& b) {
        // QRect's right() is the last column inside, so -1 means boxes that touch and -2 a gap of
        // one pixel, which still passes. Down the page they must share 40% of the lower box: 4
        // rows for heights 20 and 10.
        const int across = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
        const int down = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
        return across >= -2 && down * 10 >= std::min(a.height(), b.height()) * 4;
    };
    for (int j = 0; j < m; ++j) {
        // The loop goes on after a match, since a read line may overlap several painted ones and
        // has to bring them all into one group.
        for (int i = 0; i < n; ++i) {
            if (together(painted[i].rect, read[j].rect))
                parent[size_t(find(n + j))] = find(i);
        }
    }
    QMap<int, QPair<QList<Line>, QList<Line>>> groups;
    for (int i = 0; i < n; ++i)
        groups[find(i)].first.append(painted[i]);
    for (int j = 0; j < m; ++j)
        groups[find(n + j)].second.append(read[j]);
    Errors e;
    for (const auto& [want, got] : std::as_const(groups)) {
        const QString a = readingText(want), b = readingText(got);
        const int d = editDistance(a, b);
        // A painted line without a partner costs its whole text here, and a read one adds edits
        // but no characters. The count is of the normalised text, with the spaces and line breaks
        // that join its parts.
        e.edits += d;
        e.chars += a.size();
        if (mismatches && d > 0)
            mismatches->append({a, b, d});
    }
    return e;
}

double characterErrorRate(const QList<Line>& painted, const QList<Line>& read)
{
    const Errors e = errors(painted, read);
    // With no painted characters there is nothing to divide by, so anything read counts as a rate
    // of 1. Otherwise the rate may pass 1: 10 painted characters missed and 15 read elsewhere give
    // 25 / 10 = 2.5.
    if (e.chars == 0)
        return read.isEmpty() ? 0.0 : 1.0;
    return double(e.edits) / double(e.chars);
}

}  // namespace tessary::test::ocrcorpus
