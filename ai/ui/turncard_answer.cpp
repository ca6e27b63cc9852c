// The turn card's answer: the running round as plain text while it streams,
// the final answer as Markdown cut at its rules, and the card's Markdown text
// for the clipboard. Answers come from a remote model and are untrusted: raw
// HTML stays text, no image is ever loaded, and a link opens only after the
// user has seen its full address and agreed.

#include "ai/ui/turncard.h"
#include "ai/ui/answertext.h"
#include "ai/ui/turncard_p.h"

#include "ui/messagebox.h"
#include "ui/palette.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVBoxLayout>

namespace tessary {

using turncard_p::InertDocument;

namespace {

// The first character after up to three spaces, which decides whether a
// line can be a rule or a fence at all (most lines of an answer cannot).
QChar leadingMark(const QString& line)
{
    int i = 0;
    while (i < 3 && i < line.size() && line.at(i) == QLatin1Char(' '))
        ++i;
    return i < line.size() ? line.at(i) : QChar();
}

bool mayBeFence(const QString& line)
{
    const QChar c = leadingMark(line);
    return c == QLatin1Char('`') || c == QLatin1Char('~');
}

bool mayBeRule(const QString& line)
{
    const QChar c = leadingMark(line);
    return c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('_');
}

}  // namespace

QStringList markdown::splitAtRules(const QString& text)
{
    static const QRegularExpression rule(QStringLiteral("^ {0,3}([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$"));
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(```|~~~)"));
    QStringList pieces;
    QStringList current;
    bool prevBlank = true;
    bool inFence = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const bool isFence = mayBeFence(line) && fence.match(line).hasMatch();
        const bool wasInFence = inFence;
        if (isFence)
            inFence = !inFence;
        const bool outside = isFence ? wasInFence : !wasInFence;
        if (prevBlank && outside && mayBeRule(line) && rule.match(line).hasMatch()) {
            pieces << current.join(QLatin1Char('\n'));
            current.clear();
            continue;
        }
        current << line;
        prevBlank = line.trimmed().isEmpty();
    }
    pieces << current.join(QLatin1Char('\n'));
    QStringList out;
    for (const QString& piece : pieces) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

QList<markdown::Segment> markdown::splitCodeBlocks(const QString& text)
{
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(```|~~~)"));
    QList<Segment> out;
    QStringList current;
    bool inFence = false;
    const auto flush = [&out, &current](bool code) {
        const QString joined = current.join(QLatin1Char('\n'));
        if (code || !joined.trimmed().isEmpty())
            out.append({code, code ? joined : joined.trimmed()});
        current.clear();
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (mayBeFence(line) && fence.match(line).hasMatch()) {
            flush(inFence);
            inFence = !inFence;
            continue;
        }
        current << line;
    }
    if (inFence || !current.isEmpty())
        flush(inFence);
    return out;
}

void markdown::fillSafe(QTextDocument* target, const QString& text)
{
    QTextDocument& doc = *target;
    doc.setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                          QTextDocument::MarkdownNoHTML));
    // Images become their alt text; collected first, replaced from the end so
    // the earlier positions stay valid.
    struct Img {
        int pos;
        int len;
        QString alt;
        QTextCharFormat format;
    };
    QList<Img> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || !frag.charFormat().isImageFormat())
                continue;
            QTextCharFormat plain = frag.charFormat();
            const QString alt = plain.property(QTextFormat::ImageAltText).toString();
            plain.setObjectType(QTextFormat::NoObject);
            plain.clearProperty(QTextFormat::ImageName);
            plain.clearProperty(QTextFormat::ImageWidth);
            plain.clearProperty(QTextFormat::ImageHeight);
            plain.clearProperty(QTextFormat::ImageAltText);
            plain.clearProperty(QTextFormat::ImageTitle);
            images.append({frag.position(), frag.length(), alt, plain});
        }
    }
    for (int i = int(images.size()) - 1; i >= 0; --i) {
        const Img& img = images.at(i);
        QTextCursor cursor(&doc);
        cursor.setPosition(img.pos);
        cursor.setPosition(img.pos + img.len, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertText(img.alt, img.format);
    }
}

QString markdown::toSafeHtml(const QString& text)
{
    InertDocument doc;
    fillSafe(&doc, text);
    QString html = doc.toHtml();
    // Belt and braces: a rich-text label must never see an image element.
    static const QRegularExpression imgTag(QStringLiteral("<img\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    html.remove(imgTag);
    return html;
}

bool markdown::linkMayOpen(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("file")) {
        if (!url.isLocalFile())
            return false;
        const QFileInfo info(url.toLocalFile());
        return info.exists() && info.isFile() && !info.isExecutable();
    }
    return false;
}

bool markdown::openLinkAfterConfirm(QWidget* parent, const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!linkMayOpen(url)) {
        TessaryMessageBox::info(parent, TurnCard::tr("不打开这个链接"),
                                TurnCard::tr("只打开 http、https 链接和已存在的普通文件，这个链接不会打开：\n%1")
                                    .arg(link));
        return false;
    }
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    const auto answer = TessaryMessageBox::confirm(parent, TurnCard::tr("打开链接"),
                                                   TurnCard::tr("这个链接来自 AI 的回答，确定要打开吗？\n%1").arg(shown),
                                                   TurnCard::tr("打开"), TurnCard::tr("取消"));
    if (answer != TessaryMessageBox::Result::Yes)
        return false;
    // Checked again: the file may have changed while the question was open.
    if (!linkMayOpen(url))
        return false;
    return QDesktopServices::openUrl(url);
}

void markdown::setLinkColour(QWidget* widget)
{
    // Rich-text anchors take the palette's link colour, not the style sheet's.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Link, ui::c(ui::Role::BrandBright));
    palette.setColor(QPalette::LinkVisited, ui::c(ui::Role::BrandBright));
    widget->setPalette(palette);
}

void markdown::showInLabel(QLabel* label, const QString& text)
{
    setLinkColour(label);
    label->setProperty("rawText", text);
    label->setProperty("tvMarkdown", true);
    label->setOpenExternalLinks(false);
    label->setTextFormat(Qt::RichText);
    label->setText(toSafeHtml(text));
    if (!label->property("tvLinkHooked").toBool()) {
        label->setProperty("tvLinkHooked", true);
        QObject::connect(label, &QLabel::linkActivated, label,
                         [label](const QString& link) { openLinkAfterConfirm(label->window(), link); });
    }
}

namespace {

// Whether a piece starting at `at` would begin inside a list: its first line
// that is not blank is an item numbered past 1, or indented as an item's
// continuation. Each piece is a document of its own, which numbers its
// first list from 1 again.
bool continuesList(QStringView text, qsizetype at)
{
    while (at < text.size() && text.at(at) == QLatin1Char('\n'))
        ++at;
    if (at >= text.size())
        return false;
    if (text.at(at) == QLatin1Char('\t') || text.mid(at, 2) == QLatin1String("  "))
        return true;
    qsizetype digits = 0;
    while (at + digits < text.size() && digits < 10 && text.at(at + digits).isDigit())
        ++digits;
    if (digits == 0 || at + digits + 1 >= text.size())
        return false;
    const QChar mark = text.at(at + digits);
    if ((mark != QLatin1Char('.') && mark != QLatin1Char(')')) || text.at(at + digits + 1) != QLatin1Char(' '))
        return false;
    return text.mid(at, digits).toInt() != 1;
}

// The last place in `window` after `needle`, at or past `floor`, that does
// not cut a list in two; -1 if none.
qsizetype cutOutsideList(QStringView text, qsizetype from, QStringView window, QLatin1String needle, qsizetype floor)
{
    for (qsizetype at = window.lastIndexOf(needle); at >= floor; at = window.lastIndexOf(needle, at - 1)) {
        if (!continuesList(text, from + at + needle.size()))
            return at + needle.size();
        if (at == 0)
            break;
    }
    return -1;
}

}  // namespace

int markdown::pieceLength(const QString& text, int from, int maxChars)
{
    const int rest = int(text.size()) - from;
    if (rest <= maxChars)
        return rest;
    const QStringView window = QStringView(text).mid(from, maxChars);
    // Not before half the limit, so a piece is never much shorter than it.
    const qsizetype floor = maxChars / 2;
    for (QLatin1String needle : {QLatin1String("\n\n"), QLatin1String("\n")}) {
        if (const qsizetype at = cutOutsideList(text, from, window, needle, floor); at > 0)
            return int(at);
    }
    // A list longer than the window: cut it anyway, where the text allows.
    qsizetype at = window.lastIndexOf(QLatin1String("\n\n"));
    if (at >= floor)
        return int(at + 2);
    at = window.lastIndexOf(QLatin1Char('\n'));
    if (at >= floor)
        return int(at + 1);
    at = window.lastIndexOf(QLatin1Char(' '));
    if (at >= floor)
        return int(at + 1);
    int n = maxChars;
    if (text.at(from + n - 1).isHighSurrogate())
        --n;
    return n;
}

AnswerText* TurnCard::addAnswerPiece(AnswerText::Kind kind, const QString& text)
{
    auto* piece = new AnswerText(kind);
    if (kind == AnswerText::Kind::Code)
        piece->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    else if (kind == AnswerText::Kind::Markdown)
        markdown::setLinkColour(piece);
    piece->setSource(text);
    m_answerLayout->addWidget(piece);
    return piece;
}

void TurnCard::rebuildAnswer()
{
    clearAnswer();
    m_liveAnswer = nullptr;
    if (m_record.end == AiTurnEnd::Running) {
        m_answerArea->hide();
        // The running round's text shows once it streams again.
        if (!m_record.rounds.isEmpty() && m_record.rounds.last().steps.isEmpty() &&
            !m_record.rounds.last().text.isEmpty())
            appendText(QString());
        return;
    }
    m_liveTimer->stop();
    const QString answer =
        (m_legacy ? (m_record.rounds.isEmpty() ? QString() : m_record.rounds.first().text) : m_record.answerText())
            .trimmed();
    if (!answer.isEmpty()) {
        m_answerArea->show();
        const QStringList pieces = markdown::splitAtRules(answer);
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                auto* holder = new QWidget;
                auto* v = new QVBoxLayout(holder);
                v->setContentsMargins(0, 14, 0, 14);
                auto* rule = new QFrame;
                rule->setObjectName(QStringLiteral("TurnRule"));
                rule->setFixedHeight(1);
                v->addWidget(rule);
                m_answerLayout->addWidget(holder);
            }
            // Code goes in a box of its own, in a fixed-width font and never
            // read as Markdown; the text around it is rendered as before. A
            // long stretch goes in several pieces, each laid out when seen.
            for (const markdown::Segment& segment : markdown::splitCodeBlocks(pieces.at(i))) {
                const AnswerText::Kind kind =
                    segment.code ? AnswerText::Kind::Code : AnswerText::Kind::Markdown;
                int from = 0;
                do {
                    const int n = markdown::pieceLength(segment.text, from, kPieceChars);
                    const QString text = segment.text.mid(from, n);
                    from += n;
                    addAnswerPiece(kind, segment.code ? text : text.trimmed());
                } while (from < segment.text.size());
            }
        }
        return;
    }
    if (m_record.end == AiTurnEnd::Completed && m_record.toolCount() == 0) {
        m_answerLayout->addWidget(turncard_p::textLabel(tr("（模型没有返回任何内容）"), "TurnEmpty", nullptr));
        m_answerArea->show();
    } else {
        m_answerArea->hide();
    }
}

QString TurnCard::toMarkdown(bool withSteps) const
{
    QStringList parts;
    if (withSteps && m_record.toolCount() > 0) {
        parts << QStringLiteral("#### %1").arg(tr("执行过程"));
        for (const AiTurnRound& round : m_record.rounds) {
            if (round.steps.isEmpty())
                continue;
            const QString narration = round.text.trimmed();
            if (!narration.isEmpty())
                parts << QStringLiteral("> ") + narration;
            for (const AiToolStep& step : round.steps) {
                QString glyph;
                switch (step.state) {
                case AiToolStep::State::Ok: glyph = QStringLiteral("✓"); break;
                case AiToolStep::State::Error: glyph = QStringLiteral("✗"); break;
                case AiToolStep::State::Denied: glyph = QStringLiteral("⊘"); break;
                case AiToolStep::State::Running: glyph = QStringLiteral("…"); break;
                }
                QString line = QStringLiteral("- %1 `%2`").arg(glyph, step.name);
                if (!step.args.isEmpty() && step.args != QLatin1String("{}"))
                    line += QStringLiteral(" `%1`").arg(clipLine(step.args, 120));
                if (!step.result.isEmpty())
                    line += QStringLiteral(" → ") + clipLine(step.resultHeadline(), 120);
                // The time in brackets as beside other texts: straight after
                // the line in Chinese, after a space in English.
                if (step.ms > 0)
                    line = tr("%1(%2)", "a tool step, then how long it took").arg(line, fmtMs(step.ms));
                parts << line;
            }
        }
        parts << QString();
    }
    const QString answer =
        (m_legacy ? (m_record.rounds.isEmpty() ? QString() : m_record.rounds.first().text) : m_record.answerText())
            .trimmed();
    parts << (answer.isEmpty() ? m_record.fullText() : answer);
    return parts.join(QLatin1Char('\n')).trimmed();
}

}  // namespace tessary
