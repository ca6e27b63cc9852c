// Dialog buttons found and pressed by their captions. A combo box's own
// drop-down arrow is a "Button" too; the filter keeps it out.
#include "mcp/mcptools_common.h"

#include "mcp/mcpcall.h"

namespace tessary::mcptools {

namespace {

bool validArea(const QRect& r)
{
    return r.isValid();  // edges inclusive
}

constexpr int kElementLimit = 300;

// Built on first use and returned by reference, so setElementSource can replace it whole.
// elementsOf and press read it inside their GUI-thread calls.
ElementSource& elementSource()
{
    static ElementSource source;
    return source;
}

// Both asked on the GUI thread, also from a call that waits on a thread of
// its own; a cancelled call finds and presses nothing.
QList<uia::UiElement> elementsOf(quint64 hwnd)
{
    if (currentCallCancelled())
        return {};
    return onGuiThread([hwnd] {
        const ElementSource& s = elementSource();
        if (s.list)
            return s.list(hwnd, kElementLimit);
        QString ignored;
        return uia::listClickableElements(hwnd, kElementLimit, &ignored);
    });
}

bool press(const QString& id)
{
    // Checked again before each press, not just when listing: a call cancelled halfway through
    // invokeButtonByNames then presses nothing more.
    if (currentCallCancelled())
        return false;
    // Capturing id by reference is sound because this function returns the lambda's result, so the
    // lambda has finished before id goes away.
    return onGuiThread([&id] {
        const ElementSource& s = elementSource();
        if (s.invoke)
            return s.invoke(id);
        QString action;
        QString ignored;
        return uia::invokeElementById(id, &action, &ignored);
    });
}


// Edges are inclusive, hence the + 1: left 10 and right 19 make a width of 10. The 64-bit
// arithmetic avoids overflow when subtracting far-apart edges.
qint64 areaOf(const QRect& r)
{
    return (qint64(r.right()) - r.left() + 1) * (qint64(r.bottom()) - r.top() + 1);
}

bool containsInclusive(const QRect& r, const QPoint& p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

bool isCandidate(const uia::UiElement& e, const QList<QRect>& combos)
{
    if (e.controlType != QLatin1String("Button") && e.controlType != QLatin1String("SplitButton"))
        return false;
    // A button without a usable rectangle cannot be tested against the combo boxes, so it is kept.
    if (!validArea(e.rect))
        return true;
    const QPoint centre = centreOf(e.rect);
    const qint64 area = areaOf(e.rect);
    // A combo box spanning 0..199 by 0..23 has area 4800. Its arrow at 180..199 by 0..23 has
    // centre (189, 11) and area 480, so it is dropped. A button as large as the combo box, or
    // larger, stays.
    for (const QRect& combo : combos) {
        if (containsInclusive(combo, centre) && areaOf(combo) > area)
            return false;
    }
    return true;
}

bool matches(const QString& name, const QString& caption, bool exact)
{
    return exact ? name.compare(caption, Qt::CaseInsensitive) == 0
                 : name.contains(caption, Qt::CaseInsensitive);
}

}  // namespace

void setElementSource(ElementSource source)
{
    elementSource() = std::move(source);
}

// Returns the rectangles of the combo boxes, not of the buttons; isCandidate uses them to decide
// which buttons to leave out.
QList<QRect> dialogButtonFilter(const QList<uia::UiElement>& elements)
{
    QList<QRect> out;
    for (const uia::UiElement& e : elements) {
        if (e.controlType == QLatin1String("ComboBox") && validArea(e.rect))
            out << e.rect;
    }
    return out;
}

int countButtonsByNames(quint64 hwnd, const QStringList& captions)
{
    const QList<uia::UiElement> elements = elementsOf(hwnd);
    const QList<QRect> combos = dialogButtonFilter(elements);
    int count = 0;
    for (const uia::UiElement& e : elements) {
        if (!isCandidate(e, combos))
            continue;
        // The break counts a button once even when several captions match its name. Captions match
        // as substrings here, so "Save" also counts a "Save As" button.
        for (const QString& caption : captions) {
            if (matches(e.name, caption, false)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

QString invokeButtonByNames(quint64 hwnd, const QStringList& captions)
{
    const QList<uia::UiElement> elements = elementsOf(hwnd);
    const QList<QRect> combos = dialogButtonFilter(elements);
    // The exact pass covers every element before substrings are tried, so with the caption "Save"
    // a "Save" button wins over "Save As" wherever each is listed. Within a pass the last listed
    // element goes first.
    for (const bool exact : {true, false}) {
        for (int i = int(elements.size()) - 1; i >= 0; --i) {
            const uia::UiElement& e = elements.at(i);
            if (!isCandidate(e, combos))
                continue;
            bool match = false;
            for (const QString& caption : captions) {
                if (matches(e.name, caption, exact)) {
                    match = true;
                    break;
                }
            }
            // A failed press moves on to the next match instead of ending the search. An exactly
            // named button that failed is tried once more in the substring pass, since its name
            // also contains the caption.
            if (match && press(e.id))
                return e.name;
        }
    }
    return QString();
}

}  // namespace tessary::mcptools
