/*
 * Gathers sample text from installed Debian packages and hands out random pieces of it. On first
 * use one shared object reads the package list, asks dpkg-query for versions and files, sorts the
 * paths by kind, and parses the message catalogs into short messages, help texts and words. Man
 * pages and headers stay as paths and are read when a piece is drawn. A problem during setup is
 * stored as a message and ends it early, so usable() has to hold before drawing: several pickers
 * index into lists that are otherwise empty.
 */
#include "tests/support/ocrcorpus_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>

namespace tessary::test::ocrcorpus {

namespace {

// One contiguous range, both ends included. Ideographs outside it, among them those that take two
// UTF-16 units, do not count, and screenText() turns them into spaces.
bool isHan(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}

int hanCount(const QString& s)
{
    return int(std::count_if(s.begin(), s.end(), isHan));
}

QStringList filesIn(const QStringList& folders, const QStringList& patterns)
{
    QStringList out;
    for (const QString& folder : folders) {
        QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs the external gzip and waits up to ten seconds. A timeout or a gzip that cannot start gives
// empty data, which yields no paragraphs, so prose() just goes on to its next attempt.
QByteArray gunzip(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    if (!p.waitForFinished(10000))
        return {};
    return p.readAllStandardOutput();
}

// A man page's roff source as paragraphs of plain text: requests dropped,
// the text of font requests kept, escapes resolved to what they print.
QStringList roffParagraphs(const QString& source)
{
    // Takes \fB, \f(CW and \f[CR]. The longer forms come first: a bare "." would match just the
    // bracket and leave the font's name in the text.
    static const QRegularExpression font(QStringLiteral("\\\\f(\\[[^\\]]*\\]|\\(..|.)"));
    static const QRegularExpression size(QStringLiteral("\\\\s[-+]?\\d+"));
    static const QRegularExpression moves(QStringLiteral("\\\\[hvwlLDoxXbNZ]'[^']*'"));
    static const QRegularExpression strings(QStringLiteral("\\\\\\*(\\(..|\\[[^\\]]*\\]|.)"));
    // The capture keeps its opening "(" or "[", as the keys of the table below do, so \(em is
    // looked up as "(em" and \[em] as "[em]".
    static const QRegularExpression special(QStringLiteral("\\\\(\\(..|\\[[^\\]]*\\])"));
    static const QHash<QString, QString> specials = {
        {"(aq", "'"}, {"(dq", "\""}, {"(lq", "\u201C"}, {"(rq", "\u201D"}, {"(oq", "\u2018"}, {"(cq", "\u2019"},
        {"(em", "\u2014"}, {"(en", "-"}, {"(hy", "-"}, {"(bu", ""}, {"(co", "(c)"}, {"(ti", "~"}, {"(ha", "^"},
        {"(rs", "\\"}, {"(ga", "`"}, {"(aa", "'"}, {"[aq]", "'"}, {"[dq]", "\""}, {"[em]", "\u2014"}};
    QStringList paragraphs;
    QString current;
    // Ends the paragraph being built. simplified() removes the extra spaces that joining lines
    // puts in, and a paragraph with nothing in it is not stored, so calling this twice in a row
    // does no harm.
    const auto flush = [&] {
        const QString p = current.simplified();
        if (!p.isEmpty())
            paragraphs << p;
        current.clear();
    };
    for (QString line : source.split(QLatin1Char('\n'))) {
        // Comment lines begin with the same characters as requests, so they are sorted out first.
        if (line.startsWith(QLatin1String(".\\\"")) || line.startsWith(QLatin1String("'\\\"")))
            continue;
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\''))) {
            const QString request = line.mid(1).section(QLatin1Char(' '), 0, 0);
            QString args = line.mid(1).section(QLatin1Char(' '), 1);
            static const QSet<QString> fonts = {"B", "I", "BR", "RB", "IR", "RI", "BI", "IB", "SM", "SB"};
            // The first flush ends the text before the heading, the second makes the heading a
            // paragraph of its own; otherwise it would run into the text that follows.
            if (request == QLatin1String("SH") || request == QLatin1String("SS")) {
                flush();
                current = args.remove(QLatin1Char('"'));
                flush();
            } else if (fonts.contains(request)) {
                // Alternating fonts join their arguments without spaces.
                args.remove(QLatin1Char('"'));
                // ".BR ls (1)" adds " ls(1)", while the one-letter ".B foo bar" keeps its space
                // and adds " foo bar".
                current += QLatin1Char(' ') + (request.size() == 2 ? args.remove(QLatin1Char(' ')) : args);
            } else if (request == QLatin1String("PP") || request == QLatin1String("LP") ||
                       request == QLatin1String("P") || request == QLatin1String("TP") ||
                       request == QLatin1String("IP") || request == QLatin1String("sp")) {
                flush();
            }
            // Other requests vanish with their arguments, and the text lines after them continue
            // the current paragraph.
            continue;
        }
        line.replace(font, QString());
        line.replace(size, QString());
        line.replace(moves, QString());
        line.replace(strings, QString());
        QRegularExpressionMatch m;
        // One escape is replaced per pass. Each replacement is shorter than its match, so the loop
        // ends; a name not in the table becomes nothing.
        while ((m = special.match(line)).hasMatch())
            line.replace(m.capturedStart(), m.capturedLength(), specials.value(m.captured(1)));
        line.replace(QLatin1String("\\-"), QLatin1String("-"));
        line.replace(QLatin1String("\\e"), QLatin1String("\\"));
        line.replace(QLatin1String("\\ "), QLatin1String(" "));
        for (const char* gone : {"\\&", "\\%", "\\c", "\\:", "\\|", "\\^", "\\)", "\\{", "\\}"})
            line.remove(QLatin1String(gone));
        // Two-character escapes still left go together with the character after the backslash.
        if (line.contains(QLatin1Char('\\')))
            line.remove(QRegularExpression(QStringLiteral("\\\\.")));
        // Source lines are joined by a space, since line breaks in roff source do not end a
        // paragraph.
        current += QLatin1Char(' ') + line;
    }
    // The last paragraph has no request after it to end it.
    flush();
    return paragraphs;
}

// The message pairs of a compiled gettext catalog.
QList<QPair<QString, QString>> catalog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    if (data.size() < 28)
        return {};
    // Reads four bytes at an offset in the file's byte order. An offset outside the data reads as
    // 0, so a damaged table gives empty strings instead of a read past the end.
    const auto word = [&](qsizetype at, bool big) -> quint32 {
        if (at < 0 || at + 4 > data.size())
            return 0;
        const uchar* p = reinterpret_cast<const uchar*>(data.constData() + at);
        return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    };
    bool big = false;
    // The first word tells the byte order: it is tried as little-endian, then as big-endian, and a
    // file that matches neither gives no pairs.
    if (word(0, false) != 0x950412de) {
        if (word(0, true) != 0x950412de)
            return {};
        big = true;
    }
    const quint32 n = word(8, big), originals = word(12, big), translations = word(16, big);
    QList<QPair<QString, QString>> out;
    const auto string = [&](quint32 table, quint32 i) {
        // A table entry takes eight bytes, a length and then an offset. Entry 2 has its length at
        // table + 16 and its offset at table + 20.
        const quint32 len = word(qsizetype(table) + 8 * qsizetype(i), big);
        const quint32 at = word(qsizetype(table) + 8 * qsizetype(i) + 4, big);
        // Both values are widened before the addition, so that two large 32-bit numbers do not
        // wrap around and pass the check.
        if (qsizetype(at) + qsizetype(len) > data.size())
            return QString();
        // Plural forms are separated by NULs: the first will do.
        return QString::fromUtf8(data.constData() + at, qsizetype(len)).section(QChar(0), 0, 0);
    };
    // The count comes from the file, so the cap bounds the work when that number is nonsense.
    for (quint32 i = 0; i < n && i < 200000; ++i) {
        const QString id = string(originals, i), str = string(translations, i);
        // The entry with an empty id holds the catalog's header, not a message; entries without a
        // translation are dropped as well.
        if (!id.isEmpty() && !str.isEmpty())
            out.append({id, str});
    }
    return out;
}

// Interface texts without their keyboard mnemonics ("_Open", "打开(_O)").
QString withoutMnemonic(QString s)
{
    static const QRegularExpression bracketed(QStringLiteral("\\(_[A-Za-z0-9]\\)"));
    s.remove(bracketed);
    // An underscore goes when it starts a word: "Save _As" becomes "Save As", while "file_name"
    // stays as it is.
    s.remove(QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])_(?=[A-Za-z0-9])")));
    return s;
}

}  // namespace

// Characters outside the set become spaces rather than vanish, so the words around them stay
// apart; simplified() then trims and collapses the spaces. A text that comes back unchanged holds
// nothing foreign, no line breaks and no doubled spaces, which is how the constructor tests names
// and messages.
QString screenText(const QString& text)
{
    static const QString marks = QStringLiteral("\u3001\u3002\u300A\u300B\u300C\u300D\u201C\u201D\u2018\u2019\u2026\u00B7");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        const bool keep = (u >= 0x20 && u < 0x7F) || isHan(c) || (u >= 0xFF01 && u <= 0xFF5E) || marks.contains(c);
        out += keep ? c : QChar(QLatin1Char(' '));
    }
    return out.simplified();
}

int cellWidth(const QString& text)
{
    // Wide: the ideographs, CJK marks and full-width forms; the marks of
    // ambiguous width (quotes, the ellipsis, the middle dot) are narrow, as
    // a terminal sets them by default.
    int n = 0;
    // "ls 文件" gives 3 + 4 = 7 cells.
    for (QChar c : text)
        n += c.unicode() >= 0x2E80 ? 2 : 1;
    return n;
}

// The object is built at the first call, which runs dpkg-query and reads the catalogs, and is kept
// until the program ends. A failed setup is not tried again in the same process.
const MachineText& MachineText::get()
{
    static const MachineText text;
    return text;
}

namespace {

// The sources and their packages (ocrcorpus.sources).
QMap<QString, QStringList> sourcePackages(QString* error)
{
    // The macro has to expand to a string literal for QStringLiteral to take it.
    QFile f(QStringLiteral(TESSARY_OCRCORPUS_SOURCES));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(f.fileName());
        return {};
    }
    QMap<QString, QStringList> out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        // Text after "#" is cut off, then the first word is the source and the rest are its
        // packages: "man coreutils git # tools" gives "man" with two packages.
        QStringList words = QString::fromUtf8(raw).section(QLatin1Char('#'), 0, 0).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2) {
            const QString source = words.takeFirst();
            // Several lines may name the same source; their packages add up.
            out[source] += words;
        }
    }
    return out;
}

// The exit code is -1 when the program cannot start, takes longer than a minute or crashes. A
// program that ends with an error code still has its output returned.
QByteArray output(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

}  // namespace

// The steps build on one another: package list, versions, file lists, sorted paths, then the
// catalogs. An early return leaves m_problem set and the later lists empty, and usable() reports
// it.
MachineText::MachineText()
{
    const QMap<QString, QStringList> sources = sourcePackages(&m_problem);
    if (!m_problem.isEmpty())
        return;
    QStringList all;
    for (const QStringList& packages : sources)
        all += packages;
    // A package may serve several sources but is queried once; sorting makes the list that
    // packages() shows independent of the order of the sources.
    all.removeDuplicates();
    std::sort(all.begin(), all.end());
    // Without this check a machine with no dpkg-query would be told that all its packages are
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-query")).isEmpty()) {
        m_problem = QStringLiteral("no dpkg-query: the pages' text is read from Debian packages");
        return;
    }
    // Installed ones only: a package removed but not purged is listed too.
    int code = 0;
    QMap<QString, QString> versions;
    // dpkg-query fails as a whole when one name is unknown but still prints the rows of the
    // others, so a package's missing row is what counts here, not the exit code.
    const QByteArray status = output(QStringLiteral("dpkg-query"),
                                  QStringList{QStringLiteral("-W"), QStringLiteral("-f=${Package}\\t${Version}\\t${db:Status-Abbrev}\\n")} + all,
                                  &code);
    for (const QByteArray& row : status.split('\n')) {
        const QList<QByteArray> f = row.split('\t');
        // The size test skips the empty piece after the last newline. The status is compared by
        // its start because the field can carry a further character after "ii".
        if (f.size() == 3 && f[2].startsWith("ii"))
            versions.insert(QString::fromUtf8(f[0]), QString::fromUtf8(f[1]));
    }
    QStringList missingPackages, missingFiles;
    QMap<QString, QStringList> files;
    for (const QString& package : all) {
        if (!versions.contains(package)) {
            missingPackages << package;
            continue;
        }
        m_packages << package + QLatin1Char(' ') + versions.value(package);
        const QByteArray list = output(QStringLiteral("dpkg-query"), {QStringLiteral("-L"), package}, &code);
        files.insert(package, QString::fromUtf8(list).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }
    // A source's files of its packages, sorted: which of them a seed picks
    // depends on the list alone.
    const auto gather = [&](const QString& source, const QString& pattern) {
        const QRegularExpression wanted(pattern);
        QStringList out;
        for (const QString& package : sources.value(source)) {
            // A package that is not installed has no entry in files, so it adds nothing here and
            // is reported once, as a package.
            for (const QString& path : files.value(package)) {
                if (!wanted.match(path).hasMatch())
                    continue;
                // Listed but not there: dpkg told to leave such files out
                // (path-exclude), or removed by hand.
                if (!QFileInfo::exists(path))
                    missingFiles << QStringLiteral("%1 (%2)").arg(path, package);
                else
                    out << path;
            }
        }
        std::sort(out.begin(), out.end());
        // Two packages can list the same path; std::unique drops neighbours only, so it relies on
        // the sort before it.
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    m_manEnglish = gather(QStringLiteral("man"), QStringLiteral("^/usr/share/man/man[18]/[^/]+\\.gz$"));
    m_manChinese = gather(QStringLiteral("man-zh"), QStringLiteral("^/usr/share/man/zh_CN/man[1-9]/[^/]+\\.gz$"));
    // At most one directory deep: /usr/include/zlib.h and /usr/include/linux/fs.h match,
    // /usr/include/linux/usb/ch9.h does not.
    m_headers = gather(QStringLiteral("headers"), QStringLiteral("^/usr/include/([^/]+/)?[^/]+\\.h$"));
    const QStringList catalogs = gather(QStringLiteral("catalogs"), QStringLiteral("^/usr/share/locale/zh_CN/LC_MESSAGES/[^/]+\\.mo$"));
    QStringList names = all;
    for (const QString& path : gather(QStringLiteral("programs"), QStringLiteral("^(/usr)?/s?bin/[^/]+$")))
        names << QFileInfo(path).fileName();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const QString& name : std::as_const(names)) {
        // Names that screenText() would alter are left out, so a drawn name can be compared with a
        // page's text as it stands.
        if (name.size() >= 3 && name.size() <= 28 && screenText(name) == name)
            m_names << name;
    }
    // Has to come after the last gather(), which adds to missingFiles as it goes.
    if (!missingPackages.isEmpty() || !missingFiles.isEmpty()) {
        QStringList parts;
        if (!missingPackages.isEmpty())
            parts << QStringLiteral("packages not installed: %1 (scripts/deps.sh installs them for the tests)")
                         .arg(missingPackages.join(QStringLiteral(", ")));
        // Eight paths at most are spelled out: with eleven missing, the text ends in "and 3 more".
        if (!missingFiles.isEmpty())
            parts << QStringLiteral("files of installed packages missing (excluded by dpkg's path-exclude?): %1")
                         .arg(missingFiles.mid(0, 8).join(QStringLiteral(", ")) +
                              (missingFiles.size() > 8 ? QStringLiteral(" and %1 more").arg(missingFiles.size() - 8) : QString()));
        m_problem = parts.join(QStringLiteral("; "));
        return;
    }

    // The set just answers whether a word was seen. The words themselves go into lists in the
    // order met, because the order of a QSet may differ between runs and a seed would then pick
    // other words.
    QSet<QString> seenWords;
    for (const QString& path : catalogs) {
        for (const auto& [id, str] : catalog(path)) {
            const QString en = withoutMnemonic(id), zh = withoutMnemonic(str);
            // Long translations are split at their line breaks before screening, since
            // screenText() would turn the breaks into spaces. Paragraphs with "%" are skipped as
            // they may hold format placeholders.
            if (hanCount(zh) >= 12 && zh.size() >= 16) {
                for (const QString& para : zh.split(QLatin1Char('\n'))) {
                    const QString p = screenText(para);
                    if (hanCount(p) >= 8 && !p.contains(QLatin1Char('%')))
                        m_chineseHelp << p;
                }
            }
            // Short interface messages: no placeholders, markup or line breaks, nothing that
            // screening would change, and at least two ideographs. A translation of 16 to 24
            // characters can be both a help text and a message.
            if (en.size() > 40 || zh.size() > 24 || en.contains(QRegularExpression(QStringLiteral("[%\\n\\t<>&{}$\\\\]"))) ||
                zh.contains(QRegularExpression(QStringLiteral("[%\\n\\t<>&{}$\\\\]"))) || screenText(en) != en ||
                screenText(zh) != zh || hanCount(zh) < 2)
                continue;
            m_messages.append({en, zh});
            // Words for names: runs of two to four ideographs.
            static const QRegularExpression run(QStringLiteral("\\p{Han}{2,4}"));
            // The match is greedy and goes by length, not meaning: a run of six ideographs gives a
            // word of four and one of two.
            for (auto it = run.globalMatch(zh); it.hasNext();) {
                const QString w = it.next().captured();
                if (!seenWords.contains(w)) {
                    seenWords.insert(w);
                    m_chineseWords << w;
                }
            }
            // The word boundaries keep out parts of capitalised words: "Open file" gives "file"
            // but not "pen".
            static const QRegularExpression latin(QStringLiteral("\\b[a-z]{3,10}\\b"));
            for (auto it = latin.globalMatch(en); it.hasNext();) {
                const QString w = it.next().captured();
                if (!seenWords.contains(w)) {
                    seenWords.insert(w);
                    m_englishWords << w;
                }
            }
        }
    }
}

bool MachineText::usable(QString* why) const
{
    // A stored problem is reported alone, because the empty lists would merely be its
    // consequences.
    QStringList missing;
    if (!m_problem.isEmpty())
        missing << m_problem;
    else {
        // The sources are there but hold too little: the list of packages
        // is wrong.
        if (m_manEnglish.isEmpty())
            missing << QStringLiteral("no English man pages in the packages of \"man\"");
        if (m_manChinese.isEmpty())
            missing << QStringLiteral("no Chinese man pages in the packages of \"man-zh\"");
        if (m_messages.size() < 50 || m_chineseHelp.isEmpty())
            missing << QStringLiteral("too few Chinese messages in the packages of \"catalogs\"");
        if (m_headers.isEmpty())
            missing << QStringLiteral("no C headers in the packages of \"headers\"");
        if (m_names.isEmpty())
            missing << QStringLiteral("no programs in the packages of \"programs\"");
    }
    // The pointer may be null; on success the string is set to empty.
    if (why)
        *why = missing.join(QStringLiteral("; "));
    return missing.isEmpty();
}

QString MachineText::packages() const
{
    return m_packages.join(QStringLiteral(", "));
}

// Collects until atLeastChars is reached or 60 attempts are used up, so the result can be shorter,
// even empty. It can also be much longer, since a man page is taken whole, and several pages or
// help texts may follow one another.
QStringList MachineText::prose(bool chinese, QRandomGenerator& rng, int atLeastChars) const
{
    QStringList out;
    int chars = 0;
    for (int attempt = 0; attempt < 60 && chars < atLeastChars; ++attempt) {
        const QStringList& files = chinese ? m_manChinese : m_manEnglish;
        // Chinese: man pages and the long help texts of the catalogs, in turns.
        if (chinese && (files.isEmpty() || rng.bounded(2) == 0)) {
            if (m_chineseHelp.isEmpty())
                continue;
            const int from = int(rng.bounded(quint32(m_chineseHelp.size())));
            // Up to six neighbouring texts, which tend to come from the same catalog; fewer near
            // the end of the list or once there is enough.
            for (int i = from; i < m_chineseHelp.size() && i < from + 6 && chars < atLeastChars; ++i) {
                out << m_chineseHelp[i];
                chars += int(m_chineseHelp[i].size());
            }
            continue;
        }
        if (files.isEmpty())
            break;
        const QString path = files[int(rng.bounded(quint32(files.size())))];
        for (const QString& raw : roffParagraphs(QString::fromUtf8(gunzip(path)))) {
            const QString p = screenText(raw);
            // Running text only: not the headings, nor the option lists.
            if (p.size() < 40 || (chinese && hanCount(p) * 3 < int(p.size())))
                continue;
            out << p;
            chars += int(p.size());
        }
    }
    return out;
}

// Needs a non-empty list, which usable() ensures. The English text may be twice as long as the
// Chinese: maxChars 8 allows 16 and 8. After 200 misses the first message is returned whatever its
// length, so the limit is not a guarantee.
QPair<QString, QString> MachineText::message(QRandomGenerator& rng, int maxChars) const
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto& m = m_messages[int(rng.bounded(quint32(m_messages.size())))];
        if (m.first.size() <= maxChars * 2 && m.second.size() <= maxChars)
            return m;
    }
    return m_messages.front();
}

// Gives an empty list when no header passes in 40 attempts, and otherwise exactly the number of
// lines asked for.
QStringList MachineText::code(QRandomGenerator& rng, int lines) const
{
    for (int attempt = 0; attempt < 40; ++attempt) {
        QFile f(m_headers[int(rng.bounded(quint32(m_headers.size())))]);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QStringList all;
        for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            // Tabs to the next multiple of eight.
            QString expanded;
            for (QChar c : line) {
                // At column 3 a tab adds 5 spaces, at column 8 it adds 8.
                if (c == QLatin1Char('\t'))
                    expanded += QString(8 - expanded.size() % 8, QLatin1Char(' '));
                else
                    expanded += c;
            }
            while (expanded.endsWith(QLatin1Char(' ')))
                expanded.chop(1);
            // Both sides are compared without indentation, which screenText() would strip. An
            // unsuitable line is blanked, not removed, so the lines around it keep their distance.
            if (screenText(expanded) != expanded.simplified() || expanded.size() > 110)
                expanded.clear();
            all << expanded;
        }
        // Leaves at least ten starting points, so the bound of the draw below is above zero.
        if (all.size() < lines + 10)
            continue;
        const int from = int(rng.bounded(quint32(all.size() - lines)));
        const QStringList part = all.mid(from, lines);
        const auto blank = std::count_if(part.begin(), part.end(), [](const QString& l) { return l.trimmed().isEmpty(); });
        // Of 30 lines, 10 blank ones are accepted and 11 lead to another draw.
        if (blank * 3 > lines)
            continue;
        return part;
    }
    return {};
}

QString MachineText::fileName(QRandomGenerator& rng) const
{
    return pick(rng, m_names);
}

// The list holds a word once however often the catalogs use it, so common words are no likelier
// than rare ones.
QString MachineText::chineseWord(QRandomGenerator& rng) const
{
    return pick(rng, m_chineseWords);
}

QString MachineText::englishWord(QRandomGenerator& rng) const
{
    return pick(rng, m_englishWords);
}

}  // namespace tessary::test::ocrcorpus
