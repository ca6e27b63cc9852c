// Points and target windows from tool arguments: default origins, offsets by
// the foreground window, stale-handle recovery by title, closest titles.
#include "mcp/mcptools_common.h"

#include "mcp/mcptooldispatcher.h"

#include "mcp/mcpcall.h"

#include <QSet>

#include <algorithm>

namespace tessary::mcptools {

namespace {

// Edges inclusive (what QRect::isValid tests), so a one-pixel rectangle counts.
bool isValidRect(const QRect& r)
{
    return r.isValid();
}

// Shared by the three queries below, which read it inside ask. setWindowSource replaces the whole
// struct, so fields left empty go back to the real window queries.
WindowSource& windowSource()
{
    static WindowSource source;
    return source;
}

// Asked on the GUI thread also from a call that waits on a thread of its
// own; a cancelled call finds no window.
template <typename F>
auto ask(F&& f) -> decltype(f())
{
    if (currentCallCancelled())
        return decltype(f()){};
    return onGuiThread(std::forward<F>(f));
}

winquery::WindowInfo foreground()
{
    return ask([] {
        const WindowSource& s = windowSource();
        // Only the real query is converted. An installed source is taken at its word and must
        // already answer in logical coordinates; the same holds for lookup and allWindows.
        return s.foreground ? s.foreground() : inLogicalUnits(winquery::foregroundWindow());
    });
}

winquery::WindowInfo lookup(quint64 hwnd)
{
    return ask([hwnd] {
        const WindowSource& s = windowSource();
        return s.lookup ? s.lookup(hwnd) : inLogicalUnits(winquery::windowInfo(hwnd));
    });
}

QList<winquery::WindowInfo> allWindows()
{
    return ask([] {
        const WindowSource& s = windowSource();
        return s.list ? s.list() : inLogicalUnits(winquery::listWindowsIncludingMinimized());
    });
}

QString originOf(const QJsonObject& arguments, const QString& defaultOrigin)
{
    const QJsonValue v = arguments.value(QStringLiteral("origin"));
    // A string "origin" overrides the tool's default, even an empty one; any other type counts as
    // absent. Lowercasing makes "Desktop" and "desktop" equal, so the comparisons elsewhere use
    // lowercase literals.
    return (v.isString() ? v.toString() : defaultOrigin).toLower();
}

bool isWindowOrigin(const QString& origin)
{
    return origin == QLatin1String("active_window") || origin == QLatin1String("window");
}

const QStringList& fileDialogTitles()
{
    static const QStringList kTitles = {
        QStringLiteral("打开"),      QStringLiteral("另存为"),    QStringLiteral("保存"),
        QStringLiteral("打开文件"),  QStringLiteral("保存文件"),  QStringLiteral("选择文件"),
        QStringLiteral("上传文件"),  QStringLiteral("Open"),      QStringLiteral("Save As"),
        QStringLiteral("Save"),      QStringLiteral("Open File"), QStringLiteral("Save File"),
        QStringLiteral("Choose File"), QStringLiteral("Select File"), QStringLiteral("File Upload")};
    return kTitles;
}

}  // namespace

winquery::WindowInfo inLogicalUnits(winquery::WindowInfo window)
{
    // An invalid rectangle is passed on unconverted, so callers can still recognise it as invalid.
    // The handle goes along because the conversion is made for that particular window.
    if (window.rect.isValid())
        window.rect = winquery::physicalRectToLogical(window.hwnd, window.rect);
    return window;
}

QList<winquery::WindowInfo> inLogicalUnits(QList<winquery::WindowInfo> windows)
{
    for (winquery::WindowInfo& w : windows)
        w = inLogicalUnits(std::move(w));
    return windows;
}

void setWindowSource(WindowSource source)
{
    windowSource() = std::move(source);
}

const QHash<QString, QString>& defaultOriginTable()
{
    static const QHash<QString, QString> kTable = {
        {QStringLiteral("click"), QStringLiteral("desktop")},
        {QStringLiteral("mouse_move"), QStringLiteral("desktop")},
        {QStringLiteral("scroll"), QStringLiteral("desktop")},
        {QStringLiteral("drag"), QStringLiteral("desktop")},
        {QStringLiteral("element_from_point"), QStringLiteral("active_window")},
    };
    return kTable;
}

QString defaultOriginFor(const QString& toolName)
{
    // A tool missing from the table gets an empty string. resolveOrigin then treats the
    // coordinates as desktop ones, while resolveLogicalPoint goes through a window, so a new tool
    // that takes points needs its own entry.
    return defaultOriginTable().value(toolName);
}

quint64 argHandle(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Below 2^64 and whole; doubles hold every handle X hands out exactly.
        if (d >= 0 && d < 18446744073709551616.0 && d == double(quint64(d)))
            return quint64(d);
        // Negative, fractional and too large numbers end here. The range test precedes the cast
        // because converting an out-of-range double to an integer is undefined.
        return 0;
    }
    if (value.isString()) {
        const QString s = value.toString();
        if (s.isEmpty())
            return 0;
        // toULongLong would also accept surrounding spaces and a plus sign, so the digits are
        // checked first. A number too large for 64 bits passes this loop but fails the conversion
        // and gives 0.
        for (const QChar c : s) {
            if (c.unicode() < '0' || c.unicode() > '9')
                return 0;
        }
        bool ok = false;
        const quint64 n = s.toULongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

// Shifts x and y in place, and only for the two window spellings; any other origin leaves them as
// they are and succeeds. It looks only at the foreground window and ignores "hwnd" and
// "title_contains". On failure x and y are unchanged.
bool resolveOrigin(const QJsonObject& arguments, int& x, int& y, QString* error,
                   const QString& defaultOrigin)
{
    if (!isWindowOrigin(originOf(arguments, defaultOrigin)))
        return true;
    const winquery::WindowInfo w = foreground();
    if (w.hwnd == 0 || !isValidRect(w.rect)) {
        if (error)
            *error = QStringLiteral("origin=active_window but no foreground window available");
        return false;
    }
    // With the window's left edge at 100, an x of 20 becomes 120. Calling this twice on the same
    // variables would add the offset twice.
    x += w.rect.left();
    y += w.rect.top();
    return true;
}

bool resolveLogicalPoint(const QJsonObject& arguments, QPoint* point, QString* error,
                         const QString& defaultOrigin)
{
    // A missing or unreadable coordinate becomes 0, which for a window origin means its left or
    // top edge.
    const int x = argInt(arguments, QStringLiteral("x"), 0);
    const int y = argInt(arguments, QStringLiteral("y"), 0);
    // Only "desktop" skips the window lookup. Any other origin, including an empty or misspelt
    // one, is taken relative to a window.
    if (originOf(arguments, defaultOrigin) == QLatin1String("desktop")) {
        if (point)
            *point = QPoint(x, y);
        return true;
    }
    winquery::WindowInfo w;
    // The presence of a key is what counts, not its value. An unusable "hwnd" therefore ends in an
    // error from resolveTargetWindow instead of silently aiming at the foreground window.
    if (arguments.contains(QStringLiteral("hwnd")) ||
        arguments.contains(QStringLiteral("title_contains"))) {
        // No note is passed, so a stale handle recovered by title is used here without the caller
        // being told.
        if (!resolveTargetWindow(arguments, &w, error, nullptr))
            return false;
    } else {
        w = foreground();
        if (w.hwnd == 0) {
            if (error)
                *error = QStringLiteral("origin=active_window but no foreground window");
            return false;
        }
    }
    if (!isValidRect(w.rect)) {
        if (error)
            *error = QStringLiteral("target window has empty rect");
        return false;
    }
    // The offset is not clipped to the window: with a window at (100, 50), the point (-5, 10)
    // gives (95, 60).
    if (point)
        *point = QPoint(w.rect.left() + x, w.rect.top() + y);
    return true;
}

// Tries the handle first, then the title. A live handle wins even if its title does not match
// "title_contains". Each of the three output pointers may be null, and *note is written only when
// a stale handle was recovered, so the caller should start with an empty string.
bool resolveTargetWindow(const QJsonObject& arguments, winquery::WindowInfo* window,
                         QString* error, QString* note)
{
    const QString query = arguments.value(QStringLiteral("title_contains")).toString().trimmed();
    quint64 stale = 0;
    if (arguments.contains(QStringLiteral("hwnd"))) {
        const quint64 handle = argHandle(arguments.value(QStringLiteral("hwnd")));
        // An unreadable or zero handle is not treated as stale: the title search goes ahead
        // without a recovery note, or the call fails below if there is no title.
        if (handle != 0) {
            const winquery::WindowInfo found = lookup(handle);
            if (found.hwnd != 0) {
                if (window)
                    *window = found;
                return true;
            }
            if (query.isEmpty()) {
                if (error)
                    *error = QStringLiteral(
                                 "hwnd %1 is not a valid window on screen (closed, minimised or hidden, or "
                                 "recreated by a hot-reload). Call list_visible_windows to get a current hwnd. "
                                 "TIP: pass 'title_contains' alongside 'hwnd' and this tool will "
                                 "re-resolve by title automatically when the handle goes stale — "
                                 "worth doing whenever the app restarts often (dev servers, hot "
                                 "reload).")
                                 .arg(handle);
                return false;
            }
            stale = handle;
        }
    }
    // Past this point the query is never empty, because a stale handle without a title has already
    // returned. That matters for the search below: every title contains the empty string, so an
    // empty query would pick the first window.
    if (stale == 0 && query.isEmpty()) {
        if (error)
            *error = QStringLiteral("Provide either 'hwnd' (from list_visible_windows) or "
                                    "'title_contains' (a substring of the window title).");
        return false;
    }
    const QList<winquery::WindowInfo> windows = allWindows();
    // The first match in list order is taken, ignoring case; further matches are not reported, so
    // a short query can pick a window other than the one meant.
    for (const winquery::WindowInfo& w : windows) {
        if (w.title.contains(query, Qt::CaseInsensitive)) {
            if (window)
                *window = w;
            // The note opens with a blank line so that it can be appended to a tool's text. Both
            // "%2" places are filled by the one handle.
            if (stale != 0 && note)
                *note = QStringLiteral("\n\nNOTE — stale handle recovered: hwnd %1 no longer "
                                       "exists (the window was closed or recreated, e.g. by a hot "
                                       "reload), so the target was re-resolved by title to hwnd "
                                       "%2. USE %2 FROM NOW ON; the old handle will keep failing.")
                            .arg(stale)
                            .arg(w.hwnd);
            return true;
        }
    }
    if (stale != 0) {
        if (error)
            *error = QStringLiteral("hwnd %1 is stale AND no current window's title contains "
                                    "\"%2\". The app may have exited. Call list_visible_windows to "
                                    "see what is actually open.")
                         .arg(stale)
                         .arg(query);
        return false;
    }
    // The suggestions are worked out only when someone will read them. They come from the list
    // already fetched, so they describe the same windows that were searched.
    if (error) {
        QStringList titles;
        for (const winquery::WindowInfo& w : windows)
            titles << w.title;
        QString closest;
        const QStringList names = uia::nearestNames(titles, query, 3);
        if (!names.isEmpty()) {
            QStringList quoted;
            // Long titles are cut to 60 characters to keep the message short.
            for (const QString& n : names)
                quoted << QLatin1Char('"') + n.left(60) + QLatin1Char('"');
            closest = QStringLiteral(" Closest open windows: %1.").arg(quoted.join(QStringLiteral(", ")));
        }
        // The hint names another tool, so it is given only when the dispatcher reports that tool
        // as available.
        const QString hint = looksLikeFileDialogTitle(query)
                                     && McpToolDispatcher::instance().isAvailable(QStringLiteral("handle_file_dialog"))
                                 ? QStringLiteral(" If you are waiting for a file picker to appear, "
                                                  "call handle_file_dialog{path} instead — it "
                                                  "waits for the dialog and fills it in one call.")
                                 : QString();
        // Filled one after another, so a title holding "%2" stays as it is.
        *error = QStringLiteral("No window on screen whose title contains \"%1\" (minimised and hidden "
                                "windows are not on screen). Call list_visible_windows to see available "
                                "titles.%2%3")
                     .arg(query, closest, hint);
    }
    return false;
}

bool looksLikeFileDialogTitle(const QString& title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return false;
    for (const QString& entry : fileDialogTitles()) {
        if (t.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    }
    // The looser prefix test is limited to short titles, so a long document title that merely
    // begins with "Open" or "Save" is not taken for a file dialog. Exact matches were handled
    // above.
    if (t.size() > 16)
        return false;
    for (const QString& entry : fileDialogTitles()) {
        // The entry must end at a word boundary: "Open - Notes" matches, "Opening" does not. The
        // size test comes before at(), which would otherwise read past the end when the title
        // equals the entry.
        if (t.startsWith(entry, Qt::CaseInsensitive) && t.size() > entry.size() &&
            !t.at(entry.size()).isLetterOrNumber())
            return true;
    }
    return false;
}

}  // namespace tessary::mcptools

namespace tessary::uia {

namespace {

// Drops all white space, inside the text too, so "Save As" and "saveas" compare equal.
QString normalised(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c.toLower();
    }
    return out;
}

// Holds the trimmed title as it is shown, not its normalised form, since the name goes into
// messages.
struct Scored {
    QString name;
    double score = 0;
};

}  // namespace

QStringList nearestNames(const QStringList& candidates, const QString& query, int maxCount)
{
    const QString q = normalised(query);
    if (q.isEmpty() || maxCount <= 0)
        return {};
    // The distinct neighbouring pairs of the query: "save" gives "sa", "av" and "ve". Repeated
    // pairs are kept once, so they do not weigh more in the score.
    QStringList pieces;
    for (int i = 0; i + 1 < q.size(); ++i) {
        const QString piece = q.mid(i, 2);
        if (!pieces.contains(piece))
            pieces << piece;
    }
    QList<Scored> kept;
    QSet<QString> taken;
    for (const QString& candidate : candidates) {
        const QString name = candidate.trimmed();
        // Windows with the same trimmed title are suggested once. The comparison is
        // case-sensitive, so "Notes" and "notes" both remain.
        if (name.isEmpty() || taken.contains(name))
            continue;
        taken.insert(name);
        const QString n = normalised(name);
        double score = 0;
        if (n.contains(q)) {
            // A candidate inside the query counts fully only if it has at least half the query's
            // length. For "report.txt" (10 characters), "report" qualifies with 12 >= 10; "re"
            // does not, and its single pair out of 9 is then too few to keep it.
            score = 1.0;
        } else if (n.size() >= 2 && 2 * n.size() >= q.size() && q.contains(n)) {
            score = 1.0;
        } else {
            // A one-character query has no pairs, so only containment can match it. Skipping here
            // also avoids dividing by zero below.
            if (pieces.isEmpty())
                continue;
            int hits = 0;
            for (const QString& piece : pieces) {
                if (n.contains(piece))
                    ++hits;
            }
            score = double(hits) / double(pieces.size());
            // At least a third of the pairs must occur: for "save", the title "safe" shares only
            // "sa" and is just kept at 1/3. The small allowance keeps rounding from dropping such
            // a borderline score.
            if (score < 1.0 / 3.0 - 1e-9)
                continue;
        }
        kept.append({name, score});
    }
    // The stable sort leaves equal scores in the order of the candidates, so the result does not
    // vary between runs. The limit is applied only afterwards, or a better match late in the list
    // could be lost.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    QStringList out;
    for (const Scored& s : kept) {
        if (out.size() >= maxCount)
            break;
        out << s.name;
    }
    return out;
}

}  // namespace tessary::uia
