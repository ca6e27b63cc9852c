/*
 * Turns Markdown into a small HTML by letting QTextDocument parse it and then walking the blocks
 * and fragments it made. markdownToHtml takes a whole text and groups list items, while
 * releaseNoteLines splits the notes first and parses each line in a document of its own. Both
 * build their marks with inlineHtml, which escapes the text before it adds tags, so a tag in the
 * result comes from this code and not from the input.
 */
#include "ui/markdown.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace tessary::ui {

namespace {

// HTML in the text is read as text (md4c's "no HTML" flags).
constexpr QTextDocument::MarkdownFeatures kFeatures(QTextDocument::MarkdownDialectGitHub
                                                    | QTextDocument::MarkdownNoHTML);

// Code is known by its font alone: the fixed-pitch flag, or a family name with "mono" in it, in
// upper or lower case.
bool isCode(const QTextCharFormat& format)
{
    if (format.fontFixedPitch())
        return true;
    for (const QString& family : format.fontFamilies().toStringList())
        if (family.contains(QLatin1String("mono"), Qt::CaseInsensitive))
            return true;
    return false;
}

// The block's text with its marks; `bold` false leaves weight out (a heading
// is bold as a whole). Images give their alt text, links their words.
QString inlineHtml(const QTextBlock& block, bool bold, QString* plain)
{
    QString out;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QString text = format.isImageFormat() ? format.property(QTextFormat::ImageAltText).toString()
                                                    : fragment.text();
        // The plain copy is taken before escaping and is appended to, so calls for several blocks
        // can build up one string.
        if (plain)
            *plain += QString(text).replace(QChar::LineSeparator, QLatin1Char('\n'));
        // Escaping has to come before the tags are added, or the tags themselves would be shown as
        // text.
        QString html = text.toHtmlEscaped();
        html.replace(QChar::LineSeparator, QStringLiteral("<br>"));
        // Each mark wraps what is there so far, so bold code comes out as <b><code>x</code></b>.
        if (isCode(format))
            html = QStringLiteral("<code>%1</code>").arg(html);
        if (format.fontStrikeOut())
            html = QStringLiteral("<s>%1</s>").arg(html);
        if (format.fontItalic())
            html = QStringLiteral("<i>%1</i>").arg(html);
        if (bold && format.fontWeight() >= QFont::DemiBold)
            html = QStringLiteral("<b>%1</b>").arg(html);
        out += html;
    }
    return out;
}

bool numbered(const QTextList* list)
{
    switch (list->format().style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return true;
    default:
        return false;
    }
}

// A marker that would make a line a list, a quote or a rule is text here;
// "*word*" at the start stays emphasis.
QString inlineOnly(QString line)
{
    // The backslash goes between the digits and the dot: "1. Fixed" becomes "1\. Fixed".
    static const QRegularExpression number(QStringLiteral("^(\\d{1,9})[.)]"));
    // "-", "+" and "*" count only before a space or the end of the line, while ">" counts at once.
    static const QRegularExpression marker(QStringLiteral("^(?:[-+*](?=\\s|$)|>)"));
    const QRegularExpressionMatch m = number.match(line);
    if (m.hasMatch())
        line.insert(m.capturedEnd(1), QLatin1Char('\\'));
    else if (marker.match(line).hasMatch())
        line.prepend(QLatin1Char('\\'));
    return line;
}

// A bullet opens an entry: "•" and "·" always, "-" and "*" before a space.
bool startsWithBullet(const QString& line)
{
    // A bullet with nothing after it is no entry marker, and at(1) below needs a second character.
    if (line.size() < 2)
        return false;
    const QChar first = line.front();
    if (first == QChar(0x2022) || first == QChar(0x00b7))
        return true;
    return (first == QLatin1Char('-') || first == QLatin1Char('*')) && line.at(1).isSpace();
}

}  // namespace

QString markdownToHtml(const QString& markdown)
{
    QTextDocument doc;
    doc.setMarkdown(markdown, kFeatures);
    QString out;
    const QTextList* open = nullptr;
    auto close = [&] {
        if (open)
            out += numbered(open) ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
        open = nullptr;
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        // Items of one list share one QTextList, so a changed pointer marks where a list ends or
        // starts. A nested list has its own object: it closes the outer one, and the output never
        // nests.
        if (list != open) {
            close();
            if (list)
                out += numbered(list) ? QStringLiteral("<ol>") : QStringLiteral("<ul>");
            open = list;
        }
        const bool heading = block.blockFormat().headingLevel() > 0;
        const QString inner = inlineHtml(block, !heading, nullptr);
        // An empty list item is kept, while an empty paragraph is dropped.
        if (list)
            out += QStringLiteral("<li>%1</li>").arg(inner);
        else if (heading)
            out += QStringLiteral("<p><b>%1</b></p>").arg(inner);
        else if (!inner.isEmpty())
            out += QStringLiteral("<p>%1</p>").arg(inner);
    }
    // A list that runs to the last block is still open here.
    close();
    return out;
}

QList<NoteLine> releaseNoteLines(const QString& notes)
{
    // Closing marks are cut off, so "## New ##" gives "New"; "#tag" has no space after the mark
    // and stays an entry.
    static const QRegularExpression headingLine(QStringLiteral("^#{1,6}(?:\\s+(.*?))?(?:\\s+#+)?\\s*$"));
    QList<NoteLine> out;
    for (QString piece : notes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Trimming also removes the "\r" that Windows line ends leave behind.
        piece = piece.trimmed();
        if (piece.isEmpty())
            continue;
        NoteLine line;
        const QRegularExpressionMatch heading = headingLine.match(piece);
        if (heading.hasMatch()) {
            line.heading = true;
            piece = heading.captured(1).trimmed();
        } else if (startsWithBullet(piece)) {
            piece = piece.mid(1).trimmed();
        }
        // A heading mark without words ends up empty here and gives no line.
        if (piece.isEmpty())
            continue;
        QTextDocument doc;
        doc.setMarkdown(line.heading ? piece : inlineOnly(piece), kFeatures);
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            // Should the parser make several blocks of one line, they are joined with spaces to
            // stay one note.
            if (block != doc.begin()) {
                line.html += QLatin1Char(' ');
                line.plain += QLatin1Char(' ');
            }
            // Bold is kept even for a heading: its "#" marks are already gone, so weight here
            // comes from marks within the words.
            line.html += inlineHtml(block, true, &line.plain);
        }
        // A line Markdown reads as nothing at all (a lone fence) is shown as written.
        if (line.plain.trimmed().isEmpty()) {
            line.plain = piece;
            line.html = piece.toHtmlEscaped();
        }
        out << line;
    }
    return out;
}

}  // namespace tessary::ui
