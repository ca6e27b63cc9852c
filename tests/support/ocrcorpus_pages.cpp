// The generated pages: terminals, articles and code editors (the window of
// widgets is in ocrcorpus_widgets.cpp).

#include "tests/support/ocrcorpus.h"
#include "tests/support/ocrcorpus_text.h"

#include <QAbstractTextDocumentLayout>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

namespace tessary::test::ocrcorpus {

namespace {

// A page of the rendering's size in its ground colour.
Page blankPage(const Rendering& r, const QString& style, const QColor& ground)
{
    // QImage leaves its memory unset, so the fill is what gives the page its ground. Lines start
    // empty; the page makers add one for each text they draw.
    Page page;
    page.name = renderingName(r);
    page.style = style;
    page.image = QImage(r.size, QImage::Format_RGB32);
    page.image.fill(ground);
    return page;
}

// ---------------------------------------------------------------- terminal

struct Run {
    QString text;
    // The number goes into the escape as the digit after 3, and paintedTerminal has pens for 2 and
    // 4 alone: another colour shows in an xterm but is painted in plain ink.
    int colour = -1;  // -1 the terminal's own, else an ANSI colour (2 green, 4 blue)
    // Reaches an xterm only together with a colour, since escaped() writes no escape for a run
    // with colour -1; paintedTerminal follows it either way.
    bool bold = false;
};
using Row = QList<Run>;

// The row without its colours, as one string: the text recorded for the row when terminalPage
// notes what the screen shows.
QString rowText(const Row& row)
{
    QString s;
    for (const Run& r : row)
        s += r.text;
    return s;
}

// A made-up shell session. Each block() appends one command and its output to rows, and
// terminalPage keeps the last screenful. All choices are drawn from the caller's generator, so a
// draw added or taken out anywhere changes everything drawn after it. The struct is filled by
// position in terminalPage, so the order of the fields matters.
struct Shell {
    const MachineText& text;
    QRandomGenerator& rng;
    bool chinese;
    // Only wrapped() minds the width; rows from line() and prompt() may be longer and are cut by
    // terminalPage.
    int columns;
    QString user, host, home;
    // Grows by one with each cd in block() and never shrinks, so the prompts get longer down the
    // session.
    QStringList dirs;  // the working folder's parts below home
    QList<Row> rows;

    // On a Chinese page two words in three are Chinese, as bounded(3) gives 0 for an English one.
    // On an English page the test stops before the draw, so no number is used up.
    QString word() { return chinese && rng.bounded(3) ? text.chineseWord(rng) : text.englishWord(rng); }
    // Two or three English words, as the upper bound is exclusive; names of this form stay English
    // on Chinese pages too.
    QString snake()
    {
        QStringList parts;
        for (int i = int(rng.bounded(2, 4)); i > 0; --i)
            parts << text.englishWord(rng);
        return parts.join(QLatin1Char('_'));
    }
    QString path() const { return dirs.isEmpty() ? QStringLiteral("~") : QStringLiteral("~/") + dirs.join(QLatin1Char('/')); }

    void line(const QString& s) { rows.append(Row{Run{s}}); }
    void prompt(const QString& command)
    {
        // Root is always shown in /etc with a # sign, whatever dirs holds. For others dirs {a, b}
        // gives "name@host:~/a/b$ command". The colon and the command keep the terminal's own
        // colour, hence the four runs.
        const bool root = user == QLatin1String("root");
        rows.append(Row{Run{user + QLatin1Char('@') + host, 2, true}, Run{QStringLiteral(":")},
                        Run{root ? QStringLiteral("/etc") : path(), 4, true},
                        Run{(root ? QStringLiteral("# ") : QStringLiteral("$ ")) + command}});
    }
    // Running text wrapped to the terminal as man and --help set it.
    void wrapped(const QString& paragraph, int indent)
    {
        // The two spare cells keep wrapped text clear of the cut in terminalPage, which keeps
        // columns - 1 cells. With 80 columns and an indent of 7 the width is 71, so a row ends by
        // cell 78 and the cut at 79 leaves it whole.
        const int width = columns - indent - 2;
        QString current;
        // Emits the gathered text as a row and starts afresh. Blank text gives no row, so a first
        // word too long for the width does not leave an empty row before it.
        const auto flush = [&] {
            if (!current.trimmed().isEmpty())
                line(QString(indent, QLatin1Char(' ')) + current.trimmed());
            current.clear();
        };
        if (chinese) {
            // Chinese has no spaces to break at, so a row may end after any character; the test is
            // in cells, not characters, as a Chinese character takes two.
            for (QChar c : paragraph) {
                if (cellWidth(current + c) > width)
                    flush();
                current += c;
            }
        } else {
            // A word moves whole to the next row; one wider than the terminal gets a row of its
            // own and is cut later. The space put before each word is trimmed in flush.
            for (const QString& w : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (cellWidth(current + QLatin1Char(' ') + w) > width)
                    flush();
                current += QLatin1Char(' ') + w;
            }
        }
        // The last row never reaches the width, so it has to be written here.
        flush();
    }
    // Seven hexadecimal digits, the short form git log --oneline prints.
    QString hash()
    {
        QString h;
        for (int i = 0; i < 7; ++i)
            h += QLatin1Char("0123456789abcdef"[rng.bounded(16)]);
        return h;
    }
    QString month()
    {
        static const QStringList en = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        static const QStringList zh = {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"};
        return pick(rng, chinese ? zh : en);
    }
    QString entry()
    {
        // One name in three is taken as the text source gives it; the others get an ending from
        // this list.
        static const QStringList exts = {".txt", ".md", ".conf", ".log", ".sh", ".py", ".c", ".h", ".json", ".png"};
        switch (rng.bounded(3)) {
        case 0: return text.fileName(rng);
        case 1: return snake() + pick(rng, exts);
        default: return word() + pick(rng, exts);
        }
    }

    // Picks one of seven commands with equal chance. Every case calls prompt(), so a call adds at
    // least one row; the filling loop in terminalPage ends because of that.
    void block()
    {
        switch (rng.bounded(7)) {
        case 0: {  // ls -l
            prompt(QStringLiteral("ls -l"));
            const int n = int(rng.bounded(3, 9));
            line((chinese ? QStringLiteral("总计 ") : QStringLiteral("total ")) + QString::number(rng.bounded(8, 400)));
            static const QStringList modes = {"-rw-r--r--", "-rwxr-xr-x", "drwxr-xr-x", "-rw-------", "lrwxrwxrwx"};
            // The marker %3 stands twice, so one name serves as owner and group. Size and day are
            // padded with spaces to keep the columns straight, hour and minute with zeros: 7 and 5
            // give 07:05.
            for (int i = 0; i < n; ++i) {
                line(QStringLiteral("%1 %2 %3 %3 %4 %5 %6 %7:%8 %9")
                         .arg(pick(rng, modes)).arg(rng.bounded(1, 4)).arg(user == QLatin1String("root") ? user : QStringLiteral("user"))
                         .arg(rng.bounded(20, 200000), 6).arg(month()).arg(rng.bounded(1, 29), 2)
                         .arg(rng.bounded(24), 2, 10, QLatin1Char('0')).arg(rng.bounded(60), 2, 10, QLatin1Char('0'))
                         .arg(entry()));
            }
            break;
        }
        case 1: {  // git log
            prompt(QStringLiteral("git log --oneline -%1").arg(rng.bounded(3, 8)));
            for (int i = int(rng.bounded(3, 8)); i > 0; --i) {
                const auto m = text.message(rng, 30);
                line(hash() + QLatin1Char(' ') + (chinese ? m.second : m.first));
            }
            break;
        }
        case 2: {  // man
            prompt(QStringLiteral("man %1 | head -%2").arg(text.fileName(rng)).arg(rng.bounded(8, 20)));
            const QStringList paras = text.prose(chinese, rng, 500);
            // At most three paragraphs, set in by seven cells as man sets its text.
            for (int i = 0; i < paras.size() && i < 3; ++i)
                wrapped(paras[i], 7);
            break;
        }
        case 3: {  // grep through headers
            const QString what = text.englishWord(rng);
            prompt(QStringLiteral("grep -rn %1 %2/ | head").arg(what, snake()));
            const QStringList code = text.code(rng, 6);
            // Drawn once, before the loop, so that all the matches come from one file and their
            // line numbers can rise down the list.
            const QString file = snake() + QStringLiteral(".h");
            int at = int(rng.bounded(10, 900));
            for (const QString& c : code) {
                if (!c.trimmed().isEmpty())
                    line(QStringLiteral("%1/%2:%3:%4").arg(dirs.value(0, QStringLiteral("src")), file).arg(at).arg(c.trimmed()));
                // Advances for blank lines too, though they are not shown: their place is left as
                // a gap in the numbers.
                at += int(rng.bounded(1, 40));
            }
            break;
        }
        case 4: {  // a program's complaint
            // Kept in a variable because the command and the complaint must name the same file.
            const QString name = entry();
            const auto m = text.message(rng, 20);
            prompt(QStringLiteral("cat %1").arg(name));
            line(QStringLiteral("cat: %1: %2").arg(name, chinese ? m.second : m.first));
            break;
        }
        case 5: {  // where am I
            if (rng.bounded(2)) {
                // The folder is added before the rows are made, since both the cd command and the
                // answer of pwd are read from dirs.
                dirs << (rng.bounded(2) ? word() : snake());
                prompt(QStringLiteral("cd %1 && pwd").arg(dirs.back()));
                line(home + QLatin1Char('/') + dirs.join(QLatin1Char('/')));
            } else {
                prompt(QStringLiteral("echo $PATH | tr : '\\n' | grep -c ~"));
                line(QString::number(rng.bounded(1, 9)));
            }
            break;
        }
        default: {  // df
            prompt(QStringLiteral("df -h | grep /dev/"));
            line(chinese ? QStringLiteral("文件系统        容量  已用  可用 已用% 挂载点")
                         : QStringLiteral("Filesystem      Size  Used Avail Use% Mounted on"));
            for (int i = int(rng.bounded(2, 5)); i > 0; --i) {
                // Used is at least 1 and below size, so the free space is never zero and the share
                // stays under 100. A size of 200 with 50 used gives 150 free and 25%, rounded
                // down.
                const int size = int(rng.bounded(20, 900)), used = int(rng.bounded(1, size));
                // The last row (i == 1) has an empty name after the slash and so is the root file
                // system; the others are mounted in a folder under it.
                line(QStringLiteral("/dev/sd%1%2 %3G %4G %5G %6% /%7")
                         .arg(QChar(u'a' + rng.bounded(3))).arg(rng.bounded(1, 5)).arg(size, 9).arg(used, 5)
                         .arg(size - used, 5).arg(used * 100 / size, 3).arg(i == 1 ? QString() : text.englishWord(rng)));
            }
            break;
        }
        }
    }
};

// How one terminal looks, shared by both ways of making its picture: xtermShot turns it into
// arguments, paintedTerminal into fonts and pens.
struct TermStyle {
    QString face, wideFace;
    // The pixel size of both faces, Latin and wide.
    int px;
    QColor ground, ink, green, blue;
    bool dark;
    // Started with wideFace as its wide font (-fd), as a user who set one up
    // does; without, as xterm mostly is, it draws the wide characters in
    // the CJK face fontconfig falls back to, from the left of their two
    // cells and narrower than both.
    bool wideFont = true;
};

// The ANSI escapes of a row, as a shell writes them.
QByteArray escaped(const Row& row)
{
    // Every coloured run opens and closes its own colour, so none leaks into the next run or row.
    // A bold green name becomes ESC[1;32m, the name, ESC[0m; a run in the terminal's own colour is
    // written bare.
    QByteArray out;
    for (const Run& r : row) {
        if (r.colour >= 0)
            out += QStringLiteral("\033[%1;3%2m").arg(r.bold ? 1 : 0).arg(r.colour).toUtf8();
        out += r.text.toUtf8();
        if (r.colour >= 0)
            out += "\033[0m";
    }
    return out;
}

// Where a window shows on the screen, inside the window manager's frame.
QRect windowPlace(WId window)
{
    // Asks xwininfo, which prints one "label: value" per line. A failure or a wait over ten
    // seconds gives a null rectangle, and as QRect::contains never holds one, xtermShot then
    // refuses the shot.
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!info.waitForFinished(10000) || info.exitCode() != 0)
        return {};
    QRect place;
    for (const QByteArray& raw : info.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Computed for each line, though it means something only for the four labels tested below;
        // toInt gives 0 for the rest.
        const int value = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        // The whole label is compared because xwininfo also prints "Relative upper-left" lines,
        // which count from the parent window.
        if (line.startsWith(QLatin1String("Absolute upper-left X:")))
            place.moveLeft(value);
        else if (line.startsWith(QLatin1String("Absolute upper-left Y:")))
            place.moveTop(value);
        else if (line.startsWith(QLatin1String("Width:")))
            place.setWidth(value);
        else if (line.startsWith(QLatin1String("Height:")))
            place.setHeight(value);
    }
    return place;
}

// The terminal shown by a real xterm of `columns` by `lines` cells, grabbed
// off the X display; `placed` receives where its window showed.
QImage xtermShot(const QList<Row>& rows, int columns, int lines, const TermStyle& s, QString* why, QRect* placed = nullptr)
{
    // Every failure puts a reason into *why and returns a null image, on which terminalPage paints
    // the terminal instead. The cast lets a program with only a QCoreApplication, or none, end
    // here too. The platform must be xcb since the window is found and grabbed by its X id.
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen || QGuiApplication::platformName() != QLatin1String("xcb") ||
        QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        *why = QStringLiteral("no X display with xterm and xdotool");
        return {};
    }
    // Removed with its file when the function returns, so it has to outlive the xterm that reads
    // the file.
    QTemporaryDir dir;
    QFile content(dir.filePath(QStringLiteral("screen")));
    if (!content.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write %1").arg(content.fileName());
        return {};
    }
    // The cursor hidden: a block after the last prompt is no text.
    content.write("\033[?25l");
    // No line break after the last row: the window has just as many lines as there are rows, and
    // one more break would scroll the first row away.
    for (int i = 0; i < rows.size(); ++i)
        content.write(escaped(rows[i]) + (i + 1 < rows.size() ? "\r\n" : ""));
    // Closing writes out what is still buffered; the shell in the xterm must find the whole file.
    content.close();
    // With the process id, the counter gives each call a title of its own, so the search cannot
    // find the window of an earlier call or of another process running alongside.
    static int serial = 0;
    const QString title = QStringLiteral("ocrcorpus-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    const auto colour = [](const QColor& c) { return c.name(); };
    // The window opens under a fixed title; the shell sets the searched one only after cat is
    // done. In "sh -c script file" the file is $0. The sleep keeps the window open while it is
    // measured and grabbed. The inner border of 4 pixels on each side is the 8 taken off or added
    // wherever a terminal's size is worked out. Bright colours 10 and 12 are set like 2 and 4, as
    // xterm may show bold text in the bright ones.
    QStringList args = {
        QStringLiteral("-geometry"), QStringLiteral("%1x%2+0+0").arg(columns).arg(lines),
        QStringLiteral("-fa"), QStringLiteral("%1:pixelsize=%2").arg(s.face).arg(s.px),
        QStringLiteral("-bg"), colour(s.ground), QStringLiteral("-fg"), colour(s.ink),
        QStringLiteral("+sb"), QStringLiteral("-b"), QStringLiteral("4"), QStringLiteral("-bw"), QStringLiteral("0"),
        QStringLiteral("-xrm"), QStringLiteral("XTerm*color2: %1").arg(colour(s.green)),
        QStringLiteral("-xrm"), QStringLiteral("XTerm*color10: %1").arg(colour(s.green)),
        QStringLiteral("-xrm"), QStringLiteral("XTerm*color4: %1").arg(colour(s.blue)),
        QStringLiteral("-xrm"), QStringLiteral("XTerm*color12: %1").arg(colour(s.blue)),
        QStringLiteral("-title"), QStringLiteral("ocrcorpus-drawing"), QStringLiteral("-e"), QStringLiteral("sh"),
        QStringLiteral("-c"),
        QStringLiteral("cat \"$0\"; printf '\\033[?5h\\033[?5l\\033]2;%1\\007'; exec sleep 120").arg(title), content.fileName()};
    // After the Latin face (the arguments after -e are the command's).
    if (s.wideFont) {
        // Indexes 0 to 3 hold -geometry and -fa with their values, so the pair lands before -bg. A
        // change to the head of the list has to be matched here.
        args.insert(4, QStringLiteral("-fd"));
        args.insert(5, QStringLiteral("%1:pixelsize=%2").arg(s.wideFace).arg(s.px));
    }
    QProcess xterm;
    xterm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // xterm takes its encoding from the locale: without a UTF-8 one (a
    // program started with only HOME and PATH) it shows the bytes of each
    // Chinese character as Latin-1 letters.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrules LANG and the other LC_ variables, so whatever the caller's environment
    // holds does not matter.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xterm.setProcessEnvironment(env);
    xterm.start(QStringLiteral("xterm"), args);
    if (!xterm.waitForStarted(10000)) {
        *why = QStringLiteral("xterm did not start");
        return {};
    }
    // To be called on every way out once the xterm runs, else its window would stay on the screen
    // for the next shot.
    const auto finish = [&] {
        xterm.kill();
        xterm.waitForFinished(5000);
    };
    // The title is set once everything before it has been drawn; the
    // screen is drawn whole once more before (reverse video on and off), as
    // the pieces xterm draws while the text comes in overlap at the edges of
    // wide characters, in an order that varies from run to run.
    QProcess search;
    // With --sync xdotool waits until a window of that title exists, so its end is the signal that
    // the shell has reached the title; the limit of 60 seconds covers an xterm that never gets
    // there.
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), title});
    if (!search.waitForFinished(60000) || search.exitCode() != 0) {
        search.kill();
        finish();
        *why = QStringLiteral("the xterm window did not appear");
        return {};
    }
    // One decimal id per line; the first is taken.
    const WId window = WId(search.readAllStandardOutput().trimmed().split('\n').value(0).toULongLong());
    // Measured while the window still exists, and handed to the caller even if the shot is refused
    // further down.
    const QRect place = windowPlace(window);
    if (placed)
        *placed = place;
    // The same picture twice in a row: xterm has finished drawing.
    QImage shot, previous;
    QElapsedTimer waited;
    waited.start();
    // The first pass compares with a null image, so at least two grabs are made, 40 ms apart. A
    // null grab counts as not finished. After 20 seconds the loop gives up waiting and the last
    // grab is used as it is.
    do {
        previous = shot;
        QThread::msleep(40);
        shot = screen->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    } while ((shot.isNull() || shot != previous) && waited.elapsed() < 20000);
    // The picture is in memory by now, so the window can go before the checks.
    finish();
    if (shot.isNull())
        *why = QStringLiteral("the xterm window could not be grabbed");
    // A window that passes the screen's edge (below the window manager's
    // title bar) shows only in part.
    if (!QRect(QPoint(0, 0), screen->size()).contains(place)) {
        *why = QStringLiteral("the terminal passes the screen's edge");
        return {};
    }
    return shot;
}

// An xterm's cell in the style, as xterm measures its faces (not as Qt
// does: xterm's cells are a pixel or two taller at some sizes), and where
// the window manager puts the window's top left corner (under its title
// bar), so that the terminal fills the page without passing the screen's
// edge.
struct XtermCell {
    // Empty if no xterm could be measured; terminalPage then takes Qt's measures.
    QSize size;
    QPoint at;
};
// Opens an empty window of 10 by 2 cells and divides: a shot of 98 by 42 pixels, less 8 for the
// borders, gives cells of 9 by 17. Each style is measured once per run. A failure is kept as well,
// as an empty cell, so it is not tried again for the same style.
XtermCell xtermCell(const TermStyle& s)
{
    static QMap<QString, XtermCell> known;
    // Without a wide font its face plays no part in the xterm's arguments, so it is left out and
    // styles differing only there share one entry.
    const QString key = QStringLiteral("%1|%2|%3").arg(s.face, s.wideFont ? s.wideFace : QString()).arg(s.px);
    if (!known.contains(key)) {
        QString why;
        QRect placed;
        const QImage shot = xtermShot({}, 10, 2, s, &why, &placed);
        known.insert(key, shot.isNull() ? XtermCell{} : XtermCell{QSize((shot.width() - 8) / 10, (shot.height() - 8) / 2), placed.topLeft()});
    }
    return known.value(key);
}

// The same terminal painted cell by cell, as a terminal draws it.
QImage paintedTerminal(const QList<Row>& rows, int columns, const TermStyle& s, int* cell)
{
    const QFont font = screenFont(s.face, s.px);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(font);
    const int cw = fm.horizontalAdvance(QLatin1Char('M')), ch = fm.height();
    *cell = ch;
    QImage image(columns * cw + 8, int(rows.size()) * ch + 8, QImage::Format_RGB32);
    image.fill(s.ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (int y = 0; y < rows.size(); ++y) {
        int col = 0;
        for (const Run& r : rows[y]) {
            p.setFont(r.bold ? bold : font);
            p.setPen(r.colour == 2 ? s.green : r.colour == 4 ? s.blue : s.ink);
            for (QChar c : r.text) {
                // Each character is drawn alone at its column's left edge. Drawing a run whole
                // would let a glyph whose advance differs from the cell push the rest off the
                // grid. A wide character moves the column on by two.
                p.drawText(QPoint(4 + col * cw, 4 + y * ch + fm.ascent()), QString(c));
                col += cellWidth(QString(c));
            }
        }
    }
    return image;
}

// Chooses a style, measures its cell, works out how many cells fill the page, runs a Shell until
// there are enough rows, cuts them to the screen and has them shown. The grid comes before the
// text because the Shell wraps to its columns. A page always comes back, painted if need be. Its
// image has the size of the terminal, which may be a little smaller than r.size.
std::optional<Page> terminalPage(const Rendering& r, QRandomGenerator& rng, QString* error)
{
    const MachineText& text = MachineText::get();
    // xterm sizes its cells by the widest glyph of its face, so the Latin
    // face is a Latin one and the CJK faces draw the wide characters.
    static const QList<QString> faces = {"DejaVu Sans Mono", "Liberation Mono"};
    static const QList<QString> wide = {"Noto Sans Mono CJK SC", "WenQuanYi Zen Hei Mono", "WenQuanYi Micro Hei Mono"};
    struct Theme {
        const char *ground, *ink, *green, *blue;
        bool dark;
    };
    static const QList<Theme> themes = {
        {"#1e1e1e", "#d4d4d4", "#6ad46a", "#729fcf", true}, {"#000000", "#e5e5e5", "#00cd00", "#5c5cff", true},
        {"#300a24", "#ffffff", "#8ae234", "#729fcf", true}, {"#002b36", "#93a1a1", "#859900", "#268bd2", true},
        {"#ffffff", "#000000", "#00a000", "#0000ee", false}, {"#fdf6e3", "#586e75", "#859900", "#268bd2", false},
        {"#f5f5f5", "#333333", "#4e9a06", "#3465a4", false}};
    const Theme& theme = pick(rng, themes);
    // Values in braces are evaluated from left to right, so the draws are made in the order face,
    // wide face, size (11 to 20 pixels).
    TermStyle s{pick(rng, faces), pick(rng, wide), int(rng.bounded(11, 21)), QColor(theme.ground), QColor(theme.ink),
                QColor(theme.green), QColor(theme.blue), theme.dark};
    // One terminal in five without a wide font, by its seed, so that the
    // page's draws stay those of the same seed with one. Its face and size
    // come from the same lists by a generator of its own (the page's draws
    // above are still made, so the rest stays as it is): the fallback
    // glyphs of each face at each size stand differently in their cells.
    s.wideFont = r.seed % 5 != 2;
    if (!s.wideFont) {
        QRandomGenerator own(r.seed ^ 0x77696465u);
        s.face = pick(own, faces);
        s.px = int(own.bounded(11, 21));
    }
    // Has to follow the choice of wideFont, face and size above, as all three go into the
    // measurement.
    const XtermCell xterm = xtermCell(s);
    QSize cell = xterm.size, room = r.size;
    if (cell.isEmpty()) {
        // Painted: in Qt's measures.
        QFont probe(s.face);
        probe.setPixelSize(s.px);
        const QFontMetrics fm(probe);
        cell = QSize(fm.horizontalAdvance(QLatin1Char('M')), fm.height());
    } else {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        // The window starts at xterm.at, not at the screen's corner. On a screen 1080 high with a
        // title bar of 28, at most 1052 pixels are left. The primary screen exists here, since a
        // measured cell means an xterm was grabbed from it.
        room = room.boundedTo(QSize(screen.width() - xterm.at.x(), screen.height() - xterm.at.y()));
    }
    // Whole cells inside the borders: a room of 1280 by 800 with cells of 9 by 17 gives 1272 / 9 =
    // 141 columns and 792 / 17 = 46 rows. The inner max keeps a zero cell from dividing, the outer
    // one keeps a tiny page at 20 columns and 2 rows.
    const int columns = std::max(20, (room.width() - 8) / std::max(1, cell.width()));
    const int rowCount = std::max(2, (room.height() - 8) / std::max(1, cell.height()));

    // Filled by position: user, host, home, dirs and rows start empty and are set below. The
    // references need text and rng to outlive the shell.
    Shell shell{text, rng, r.chinese, columns, {}, {}, {}, {}, {}};
    // One session in six is root's.
    shell.user = rng.bounded(6) == 0 ? QStringLiteral("root") : r.chinese ? text.chineseWord(rng) : text.englishWord(rng);
    shell.host = (r.chinese && rng.bounded(2) ? text.chineseWord(rng) : text.englishWord(rng)) +
                 (rng.bounded(2) ? QStringLiteral("-pc") : QString());
    shell.home = QStringLiteral("/home/") + shell.user;
    shell.dirs << shell.word();
    // At least two rows more than the screen holds, plus the prompt after the loop, so the start
    // index handed to mid() below is never negative, and the top of the screen may fall in the
    // middle of an output.
    while (shell.rows.size() < rowCount + 2)
        shell.block();
    // An empty command: the session ends with a prompt waiting for input.
    shell.prompt(QString());
    // What fits the screen, each row cut to the terminal's width, the
    // scrolled-off rows dropped.
    QList<Row> rows = shell.rows.mid(shell.rows.size() - rowCount);
    for (Row& row : rows) {
        int used = 0;
        for (Run& run : row) {
            QString kept;
            for (QChar c : run.text) {
                // The last column stays free, so that xterm has no reason to wrap. With 80 columns
                // and 78 cells used, a narrow character still fits (79) and a wide one does not
                // (80). The count runs on through the runs of a row. The cut text is both shown
                // and recorded, so the two agree.
                if (used + cellWidth(QString(c)) > columns - 1)
                    break;
                kept += c;
                used += cellWidth(QString(c));
            }
            run.text = kept;
        }
    }

    Page page;
    page.name = renderingName(r);
    QString why;
    page.image = xtermShot(rows, columns, int(rows.size()), s, &why);
    int pitch = 0;
    if (!page.image.isNull()) {
        page.style = QStringLiteral("xterm, %1 + %2, %3 px, %4")
                         .arg(s.face, s.wideFont ? s.wideFace : QStringLiteral("no wide font"))
                         .arg(s.px)
                         .arg(theme.ground);
        // Taken from the picture itself, not from the cell measured earlier, so the lines lie
        // where this window drew them.
        pitch = (page.image.height() - 8) / int(rows.size());
    } else {
        page.image = paintedTerminal(rows, columns, s, &pitch);
        page.style = QStringLiteral("painted terminal (%1), %2, %3 px, %4").arg(why, s.face).arg(s.px).arg(theme.ground);
    }
    Q_UNUSED(error);
    // The rows' places: a terminal's grid.
    for (int i = 0; i < rows.size(); ++i) {
        // Blank rows get no line but still take up their place in the grid, as the position is
        // counted from i.
        const QString shown = rowText(rows[i]).trimmed();
        // The box spans the page's width but only the middle of the row: with a pitch of 16, row 2
        // lies at 4 + 32 + 2 = 38 and is 12 high. The margins keep the boxes of neighbouring rows
        // apart.
        if (!shown.isEmpty())
            page.lines.append({shown, QRect(4, 4 + i * pitch + pitch / 8, page.image.width() - 8, pitch * 3 / 4)});
    }
    return page;
}

// ---------------------------------------------------------------- article

QString htmlEscaped(const QString& s)
{
    // For all text placed into the HTML below: a file name or message holding < or & would
    // otherwise be read as markup.
    return s.toHtmlEscaped();
}

// The lines a laid-out document shows, with their places on the page.
void documentLines(const QTextDocument& doc, QPoint at, int bottom, QList<Line>* out, int* lastBottom)
{
    // Stops for good at the first line that passes `bottom`, so half a line is never recorded.
    // *lastBottom is written only for lines that fit, blank ones included; the caller must set it
    // beforehand for the case that none does.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        const QRectF blockRect = doc.documentLayout()->blockBoundingRect(b);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A line's own coordinates count from its block, the block's from the document, and
            // `at` is where the document stands on the page.
            const QRectF r = line.rect().translated(blockRect.topLeft() + at);
            if (r.bottom() > bottom)
                return;
            const QString text = b.text().mid(line.textStart(), line.textLength()).trimmed();
            *lastBottom = int(std::ceil(r.bottom()));
            if (!text.isEmpty())
                out->append({text, QRect(int(r.left() + line.naturalTextRect().left()), int(r.top() + r.height() / 5),
                                         int(line.naturalTextWidth()), int(r.height() * 3 / 5))});
        }
    }
}

// Builds three pieces of HTML, the site's bar, the article and a side column, and sends each
// through laidOut and then paint. Paint records the lines as well as drawing them, so what is
// recorded and what shows come from the same layout.
std::optional<Page> articlePage(const Rendering& r, QRandomGenerator& rng, QString*)
{
    const MachineText& text = MachineText::get();
    static const QList<QString> chineseFaces = {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei",
                                                "WenQuanYi Micro Hei"};
    static const QList<QString> latinFaces = {"Liberation Sans", "Liberation Serif", "DejaVu Sans", "DejaVu Serif",
                                              "Noto Sans CJK SC"};
    const QString face = pick(rng, r.chinese ? chineseFaces : latinFaces);
    const int px = int(rng.bounded(12, 21));
    const bool dark = rng.bounded(3) == 0;
    // One page in three is dark. The shade of a light ground takes one more draw, which a dark
    // page does not make.
    const QColor ground = dark ? QColor(0x1b1d21) : QColor(rng.bounded(2) ? 0xffffff : 0xfafaf7);
    const QColor ink = dark ? QColor(0xd8dadf) : QColor(0x24292f);
    const QColor muted = dark ? QColor(0x9aa0a8) : QColor(0x6a737d);
    const QColor link = dark ? QColor(0x6cb6ff) : QColor(0x0969da);
    const QColor bar = dark ? QColor(0x2a2d33) : QColor(0xf0f2f5);

    Page page = blankPage(r, QStringLiteral("article, %1, %2 px, %3").arg(face).arg(px).arg(dark ? "dark" : "light"), ground);
    QPainter p(&page.image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont base = screenFont(face, px);

    const auto word = [&] { return r.chinese ? text.chineseWord(rng) : text.englishWord(rng); };
    // Headings scale with the text: 15 pixels give an h1 of 30 and an h2 of 22, rounded down.
    const auto css = QStringLiteral("body{color:%1;} h1{font-size:%2px;} h2{font-size:%3px;} a{color:%4;} "
                                    ".meta{color:%5;} code{font-family:'DejaVu Sans Mono';}")
                         .arg(ink.name()).arg(px * 2).arg(px * 3 / 2).arg(link.name(), muted.name());
    // Font and style sheet have to be set before setHtml, as Qt applies the sheet only to HTML set
    // after it. The width comes last and fixes the line breaks. Without a margin the document's
    // corner is the text's corner, which the positions in documentLines rely on.
    const auto laidOut = [&](const QString& html, int width) {
        auto doc = std::make_unique<QTextDocument>();
        doc->setDefaultFont(base);
        doc->setDefaultStyleSheet(css);
        doc->setDocumentMargin(0);
        doc->setHtml(html);
        doc->setTextWidth(width);
        return doc;
    };
    // Records the lines that fit above `bottom`, then draws the document clipped after the last of
    // them, so a line cut in half is neither recorded nor seen. If none fits, last stays at at.y()
    // and the clip has no height.
    const auto paint = [&](QTextDocument& doc, QPoint at, int bottom) {
        int last = at.y();
        documentLines(doc, at, bottom, &page.lines, &last);
        p.save();
        p.translate(at);
        // The layout is drawn directly, and then text without a colour of its own takes it from
        // this palette.
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, ink);
        context.palette.setColor(QPalette::Link, link);
        context.clip = QRectF(0, 0, doc.textWidth(), last - at.y());
        // Set after the translation, so the rectangle is in the document's coordinates. The
        // restore below takes back both, or the next document would be shifted and clipped by this
        // one.
        p.setClipRect(context.clip);
        doc.documentLayout()->draw(&p, context);
        p.restore();
    };

    // The site's bar: its name and a few links.
    const int barHeight = px * 3;
    p.fillRect(QRect(0, 0, r.size.width(), barHeight), bar);
    QString nav = QStringLiteral("<b>%1</b>").arg(htmlEscaped(word() + QLatin1Char(' ') + word()));
    for (int i = int(rng.bounded(3, 6)); i > 0; --i)
        nav += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<a href='#'>%1</a>").arg(htmlEscaped(word()));
    auto navDoc = laidOut(nav, r.size.width() - 80);
    // Centred in the bar: a bar of 48 and a text of 20 put it at 14.
    paint(*navDoc, QPoint(40, (barHeight - int(navDoc->size().height())) / 2), barHeight);

    // The article's column and a side column.
    const int columnWidth = std::min(r.size.width() - 120, px * (r.chinese ? 42 : 62));
    // A page 1920 wide with 16 pixel English text has a column of 992, a side column of 360 and a
    // left edge of (1920 - 992 - 360 - 80) / 2 = 244. On a page 1000 wide the column takes 880 and
    // this comes to -40, so the side column is left out further down.
    const int sideWidth = std::min(360, r.size.width() - columnWidth - 160);
    const int left = std::max(40, (r.size.width() - columnWidth - sideWidth - 80) / 2);
    QStringList paras = text.prose(r.chinese, rng, 4000);
    const auto m = text.message(rng, 24);
    QString html = QStringLiteral("<h1>%1</h1>").arg(htmlEscaped(r.chinese ? m.second : m.first));
    // Days stop at 28 so that every month has them; month and day are padded to two digits.
    html += QStringLiteral("<p class='meta'>%1-%2-%3 \u00B7 %4 \u00B7 %5</p>")
                .arg(rng.bounded(2015, 2027)).arg(rng.bounded(1, 13), 2, 10, QLatin1Char('0'))
                .arg(rng.bounded(1, 29), 2, 10, QLatin1Char('0')).arg(htmlEscaped(word()))
                .arg(r.chinese ? QStringLiteral("阅读 %1 分钟").arg(rng.bounded(2, 20)) : QStringLiteral("%1 min read").arg(rng.bounded(2, 20)));
    for (int i = 0; i < paras.size(); ++i) {
        // A subheading stands before the third paragraph, the sixth and so on.
        if (i % 3 == 2) {
            const auto h = text.message(rng, 16);
            html += QStringLiteral("<h2>%1</h2>").arg(htmlEscaped(r.chinese ? h.second : h.first));
        }
        // Escaped before anything is put in, so the tags added below stay markup. Both insertions
        // go in after a space, and escaped characters such as &amp; contain none, so they are not
        // torn apart.
        QString para = htmlEscaped(paras[i]);
        // A command in code type, and a link, as articles have them.
        if (rng.bounded(2)) {
            const QString name = htmlEscaped(text.fileName(rng));
            // Looks for a space from the middle on. If there is none, as in unbroken Chinese,
            // indexOf gives -1 and the name goes to the front of the paragraph.
            para.insert(para.indexOf(QLatin1Char(' '), para.size() / 2) + 1, QStringLiteral("<code>%1</code> ").arg(name));
        }
        if (rng.bounded(2)) {
            // Here a paragraph without a space after its first quarter simply gets no link.
            const int at = para.indexOf(QLatin1Char(' '), para.size() / 4);
            if (at > 0)
                para.insert(at + 1, QStringLiteral("<a href='#'>%1</a> ").arg(htmlEscaped(word())));
        }
        html += QStringLiteral("<p>%1</p>").arg(para);
    }
    auto article = laidOut(html, columnWidth);
    paint(*article, QPoint(left, barHeight + px * 2), r.size.height() - px);

    QString side = QStringLiteral("<h2>%1</h2>").arg(r.chinese ? QStringLiteral("相关文章") : QStringLiteral("Related"));
    for (int i = int(rng.bounded(4, 9)); i > 0; --i) {
        const auto s = text.message(rng, 14);
        side += QStringLiteral("<p><a href='#'>%1</a><br/><span class='meta'>%2</span></p>")
                    .arg(htmlEscaped(r.chinese ? s.second : s.first))
                    .arg(QStringLiteral("%1-%2-%3").arg(rng.bounded(2015, 2027)).arg(rng.bounded(1, 13), 2, 10, QLatin1Char('0'))
                             .arg(rng.bounded(1, 29), 2, 10, QLatin1Char('0')));
    }
    // Narrower than this, or negative, the column is not drawn and its lines are not recorded.
    if (sideWidth >= 160) {
        auto sideDoc = laidOut(side, sideWidth);
        paint(*sideDoc, QPoint(left + columnWidth + 80, barHeight + px * 2), r.size.height() - px);
    }
    return page;
}

// ---------------------------------------------------------------- code

std::optional<Page> codePage(const Rendering& r, QRandomGenerator& rng, QString* error)
{
    // Draws an editor window from the outside in: tabs and status bar first, as their heights
    // decide how many lines of code fit, then the code with its numbers. Each text goes to the
    // painter and to inkLine with the same metrics and origin, so the recorded boxes follow what
    // is drawn.
    const MachineText& text = MachineText::get();
    static const QList<QString> faces = {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono CJK SC",
                                         "WenQuanYi Micro Hei Mono"};
    const QString face = pick(rng, faces);
    const int px = int(rng.bounded(11, 21));
    const bool dark = rng.bounded(2) == 0;
    const QColor ground = dark ? QColor(0x1e1e1e) : QColor(0xffffff);
    const QColor ink = dark ? QColor(0xd4d4d4) : QColor(0x1f1f1f);
    const QColor gutter = dark ? QColor(0x858585) : QColor(0x8c8c8c);
    const QColor keyword = dark ? QColor(0x569cd6) : QColor(0x0000ff);
    const QColor comment = dark ? QColor(0x6a9955) : QColor(0x008000);
    const QColor literal = dark ? QColor(0xce9178) : QColor(0xa31515);
    const QColor current = dark ? QColor(0x2a2d2e) : QColor(0xf3f3f3);
    const QColor chrome = dark ? QColor(0x252526) : QColor(0xf3f3f3);

    const QFont font = screenFont(face, px);
    const QFontMetrics fm(font);
    // Line spacing grows with the size: 16 pixels add 4 to the font's height, 11 pixels the
    // minimum of 2.
    const int pitch = fm.height() + std::max(2, px / 4);
    Page page = blankPage(r, QStringLiteral("code editor, %1, %2 px, %3").arg(face).arg(px).arg(dark ? "dark" : "light"), ground);
    QPainter p(&page.image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);

    // The tab bar with the open files, and a status bar.
    QFont ui(r.chinese ? QStringLiteral("Noto Sans CJK SC") : QStringLiteral("DejaVu Sans"));
    // The interface is set a little smaller than the code, but not under 11 pixels.
    ui.setPixelSize(std::max(11, px - 2));
    const QFontMetrics um(ui);
    const int tabHeight = um.height() * 2;
    p.fillRect(QRect(0, 0, r.size.width(), tabHeight), chrome);
    p.setFont(ui);
    int x = 12;
    for (int i = int(rng.bounded(2, 6)); i > 0; --i) {
        const QString name = (rng.bounded(2) ? text.englishWord(rng) + QLatin1Char('_') + text.englishWord(rng) : text.fileName(rng)) +
                             (rng.bounded(2) ? QStringLiteral(".h") : QStringLiteral(".c"));
        // The last tab drawn (i == 1) is the open one and gets the full ink.
        p.setPen(i == 1 ? ink : gutter);
        // Baseline that centres the text: a height of 36 with ascent 14 and descent 4 gives 23, so
        // the text reaches from 9 to 27.
        const QPoint origin(x, (tabHeight + um.ascent() - um.descent()) / 2);
        p.drawText(origin, name);
        page.lines.append(inkLine(name, um, origin));
        x += um.horizontalAdvance(name) + 40;
    }
    const int statusHeight = um.height() + 8;
    p.fillRect(QRect(0, r.size.height() - statusHeight, r.size.width(), statusHeight), chrome);
    // Only whole lines: a page 1080 high with tabs of 36, a status bar of 26 and a pitch of 22 has
    // 1010 / 22 = 45. Of the 8 pixels held back, 4 stand above the first line.
    const int lineCount = (r.size.height() - tabHeight - statusHeight - 8) / pitch;
    // Counts from 1 and stays below lineCount; the max keeps the range from being empty on a very
    // low page. The status bar and the highlighted line share it.
    const int cursorLine = int(rng.bounded(1, std::max(2, lineCount)));
    const QString status = r.chinese ? QStringLiteral("行 %1，列 %2    空格: 4    UTF-8    C").arg(cursorLine).arg(rng.bounded(1, 40))
                                     : QStringLiteral("Ln %1, Col %2    Spaces: 4    UTF-8    C").arg(cursorLine).arg(rng.bounded(1, 40));
    p.setPen(ink);
    const QPoint statusAt(12, r.size.height() - statusHeight + (statusHeight + um.ascent() - um.descent()) / 2);
    p.drawText(statusAt, status);
    page.lines.append(inkLine(status, um, statusAt));

    // The code: a header's lines, some of their comments in Chinese on a
    // Chinese page, coloured as an editor colours C.
    QStringList code = text.code(rng, lineCount);
    // The one case in which a page maker gives up, as there is nothing to stand in for the code.
    // The caller may pass no error string.
    if (code.isEmpty()) {
        if (error)
            *error = QStringLiteral("no C headers to show");
        return std::nullopt;
    }
    if (r.chinese) {
        for (QString& line : code) {
            // One blank line in three becomes a Chinese comment. The search below sees it as well
            // and may replace it with another.
            if (line.trimmed().isEmpty() && rng.bounded(3) == 0)
                line = QStringLiteral("/* %1 */").arg(text.message(rng, 20).second);
            const int slash = line.indexOf(QLatin1String("/*"));
            // Everything from the comment's start to the end of the line is replaced, and the new
            // comment closes on the same line.
            if (slash >= 0 && rng.bounded(2))
                line = line.left(slash) + QStringLiteral("/* %1 */").arg(text.message(rng, 20).second);
        }
    }
    static const QStringList keywords = {"int", "char", "void", "struct", "return", "if", "else", "for", "while",
                                         "const", "static", "extern", "typedef", "unsigned", "long", "#define",
                                         "#include", "#if", "#ifdef", "#ifndef", "#endif", "enum", "union", "sizeof"};
    const int numberWidth = fm.horizontalAdvance(QStringLiteral("0000"));
    // A margin of 16, room for four digits and a gap of 24.
    const int codeLeft = 16 + numberWidth + 24;
    p.setFont(font);
    const int firstNumber = int(rng.bounded(1, 400));
    for (int i = 0; i < code.size(); ++i) {
        const int top = tabHeight + 4 + i * pitch;
        const int baseline = top + (pitch + fm.ascent() - fm.descent()) / 2;
        // Filled before anything is drawn on the line, or it would cover the text.
        if (i + 1 == cursorLine)
            p.fillRect(QRect(0, top, r.size.width(), pitch), current);
        const QString number = QString::number(firstNumber + i);
        p.setPen(i + 1 == cursorLine ? ink : gutter);
        // Aligned right in the gutter, so the digits of 9 and 10 line up.
        const QPoint numberAt(16 + numberWidth - fm.horizontalAdvance(number), baseline);
        p.drawText(numberAt, number);
        const QString line = code[i];
        const QString shown = line.trimmed();
        // Length of the indentation, measured below to find where the visible code begins: "
        // int x;" has a lead of 4.
        const int lead = shown.isEmpty() ? 0 : int(line.indexOf(shown));
        // Number and code make one line, as they are read: "120 int x;" with a box around both. A
        // blank line of code keeps its number alone.
        Line truth = inkLine(number, fm, numberAt);
        if (!shown.isEmpty()) {
            const Line codeInk = inkLine(shown, fm, QPoint(codeLeft + fm.horizontalAdvance(line.left(lead)), baseline));
            truth.text += QLatin1Char(' ') + shown;
            truth.rect = truth.rect.united(codeInk.rect);
        }
        page.lines.append(truth);
        // Token by token: words, strings and comments in their colours.
        int cx = codeLeft;
        // Set anew for each line: a comment's or a string's colour does not carry over to the
        // next.
        bool inComment = false, inString = false;
        QString token;
        // Draws a piece at cx and moves cx on by its width, so pieces must come in order from left
        // to right, spaces included.
        const auto put = [&](const QString& t, const QColor& c) {
            p.setPen(c);
            p.drawText(QPoint(cx, baseline), t);
            cx += fm.horizontalAdvance(t);
        };
        for (int k = 0; k < line.size(); ++k) {
            const QChar c = line.at(k);
            // A comment cannot begin inside a string, and as the comment branch runs before the
            // test for quotes, a quote in a comment opens no string.
            if (!inString && line.mid(k, 2) == QLatin1String("/*"))
                inComment = true;
            if (inComment) {
                put(QString(c), comment);
                // The closing slash is drawn in the comment's colour first; only what follows it
                // leaves the comment.
                if (k > 0 && c == QLatin1Char('/') && line.at(k - 1) == QLatin1Char('*'))
                    inComment = false;
                continue;
            }
            if (c == QLatin1Char('"')) {
                inString = !inString;
                put(QString(c), literal);
                continue;
            }
            if (inString) {
                put(QString(c), literal);
                continue;
            }
            if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#')) {
                token += c;
                // Looks one character ahead and draws the word once it ends, at the end of the
                // line too, so the token is always empty for the next line. A # can begin a word
                // but not continue one, which lets "#define" match the keyword list as a whole.
                if (k + 1 < line.size() && (line.at(k + 1).isLetterOrNumber() || line.at(k + 1) == QLatin1Char('_')))
                    continue;
                put(token, keywords.contains(token) ? keyword : ink);
                token.clear();
                continue;
            }
            put(QString(c), ink);
        }
    }
    return page;
}

}  // namespace

// Sized in pixels, not points, so the size does not depend on the screen's resolution. Measuring
// and drawing should both use a font from here, as hinting can change the widths.
QFont screenFont(const QString& family, int px)
{
    QFont font(family);
    font.setPixelSize(px);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The origin is the baseline point handed to drawText. The bounding rectangle counts from there,
// so its top is usually negative: a baseline at 100 and a top of -11 give a box from 89. Leading
// spaces are not part of the text but move the box: with two of 8 pixels and an origin of 50 it
// starts from 66.
Line inkLine(const QString& text, const QFontMetrics& fm, QPoint origin)
{
    int lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    const QString shown = text.trimmed();
    const QRect ink = fm.tightBoundingRect(shown);
    const int left = origin.x() + fm.horizontalAdvance(text.left(lead));
    return {shown, QRect(left + ink.left(), origin.y() + ink.top(), ink.width(), ink.height())};
}

QString kindName(Kind kind, bool chinese)
{
    // Indexed by the kind's number, so the order must be that of the enum, and a new kind needs
    // its name at the same place.
    static const char* names[] = {"terminal", "ui", "article", "code"};
    return QString::fromLatin1(names[int(kind)]) + (chinese ? QStringLiteral("-zh") : QStringLiteral("-en"));
}

QString renderingName(const Rendering& r)
{
    // For example "terminal-zh-7". The size is not part of it, so two renderings differing only in
    // size have the same name.
    return kindName(r.kind, r.chinese) + QLatin1Char('-') + QString::number(r.seed);
}

// The entry point: checks that the text source can be read before a page maker uses it, then seeds
// the generator and hands over by kind. The seed is spread so that the kinds and languages of one
// seed do not meet: seed 3 of kind 2 in Chinese gives 24 + 4 + 1 = 29. The factor 8 has room for
// four kinds in two languages; a fifth would run into the next seed's numbers.
std::optional<Page> generate(const Rendering& r, QString* error)
{
    QString why;
    if (!MachineText::get().usable(&why)) {
        if (error)
            *error = QStringLiteral("the text of the generated pages cannot be read: %1").arg(why);
        return std::nullopt;
    }
    // Each kind and language its own sequence, so one seed gives unrelated
    // pages of the kinds.
    QRandomGenerator rng(r.seed * 8u + quint32(r.kind) * 2u + (r.chinese ? 1u : 0u));
    switch (r.kind) {
    case Kind::Terminal: return terminalPage(r, rng, error);
    case Kind::Ui: return widgetPage(r, rng, error);
    case Kind::Article: return articlePage(r, rng, error);
    case Kind::Code: return codePage(r, rng, error);
    }
    // Reached only by a value that is none of the four kinds; the error string is then left
    // untouched.
    return std::nullopt;
}

QString textPackages()
{
    return MachineText::get().packages();
}

// Covers the recorded text, not the picture; the first 16 hexadecimal digits, 64 bits, are kept.
QString textHash(const Page& page)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(readingText(page.lines).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// Brought to one pixel format first, so that the bytes do not depend on the format the page came
// in.
QString imageHash(const Page& page)
{
    const QImage image = page.image.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Row by row, with just the 4 bytes of each pixel, so padding at the end of a row could never
    // enter the hash.
    for (int y = 0; y < image.height(); ++y)
        h.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4));
    return QString::fromLatin1(h.result().toHex().left(16));
}

}  // namespace tessary::test::ocrcorpus
