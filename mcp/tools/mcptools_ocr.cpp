// Text found by OCR in a window capture, for surfaces that expose no UI
// elements: the list of matching lines with click points, and a click on one.
#include "mcp/mcpcall.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "mcp/tools/mcptools_jsonargs.h"
#include "mcp/tools/mcptools_windowtools.h"


namespace tessary::mcptools {

namespace {


// Lower-cased UTF-16 code units without any white space.
QString normalised(const QString& s)
{
    // Works one code unit at a time, so the result is never longer than the input and the reserved
    // size is enough.
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (!c.isSpace())
            out.append(c.toLower());
    }
    return out;
}

// Tries the text as it stands first and then without white space, because OCR often splits or
// joins words: the needle "saveas" misses the box "Save As" at first and matches it in the second
// round. With contains false, both rounds ask for equality.
bool matches(const QString& box, const QString& needle, bool contains)
{
    // Every string contains the empty string, so without this a blank needle would match every
    // box.
    if (needle.trimmed().isEmpty())
        return false;
    if (contains ? box.contains(needle, Qt::CaseInsensitive)
                 : box.compare(needle, Qt::CaseInsensitive) == 0)
        return true;
    const QString n = normalised(needle);
    if (n.isEmpty())
        return false;
    const QString b = normalised(box);
    return contains ? b.contains(n) : b == n;
}

}  // namespace

// Finds the window, captures it, has the OCR hook read the picture and keeps the matching boxes.
// False means a step failed and error says why. True with no hits means OCR ran and nothing
// matched, so callers have to test the list themselves. Hits are appended, so the caller passes an
// empty list.
bool ocrFindInWindow(const QJsonObject& args, const QString& needle, bool contains,
                     winquery::WindowInfo* window, QList<OcrHit>* hits, QString* error)
{
    if (!desktop::targetOrForeground(args, window, error, QStringLiteral("No foreground window")))
        return false;
    // Checked before the capture, so that no picture is taken when nothing can read it.
    const McpToolDispatcher::OcrHook& hook = ocrHook();
    if (!hook) {
        *error = QStringLiteral(
            "OCR is unavailable (Tessary GUI/OCR engine not running in this process). Open Tessary and retry.");
        return false;
    }
    const desktop::WindowPicture captured = desktop::captureWindow(window->hwnd, FramePolicy::ForDisplay);
    if (captured.picture.isNull()) {
        *error = QStringLiteral("Could not capture \"%1\" (hwnd=%2) for OCR: %3.")
                     .arg(window->title, QString::number(window->hwnd),
                          captured.problem.isEmpty() ? QStringLiteral("the capture returned nothing")
                                                     : captured.problem);
        return false;
    }
    // The OCR service lives on the GUI thread; its answer is waited for there.
    QList<McpToolDispatcher::OcrTextBox> boxes;
    // The lambda captures locals by reference, which is sound only because the call does not
    // return before the hook has finished.
    if (!onGuiThread([&] { return hook(captured.picture, &boxes, error, desktop::kOcrLimitMs); }))
        return false;
    // Box positions count from the window's corner. A box centred at (40, 20) in a window at (100,
    // 200) gives the click point (140, 220); hit.rect keeps the position inside the picture.
    const QPoint origin = window->rect.topLeft();
    for (const McpToolDispatcher::OcrTextBox& box : boxes) {
        if (!matches(box.text, needle, contains))
            continue;
        const QRect& r = box.rect;
        OcrHit hit;
        hit.text = box.text;
        hit.rect = r;
        hit.click = centreOf(r) + origin;
        hits->append(hit);
    }
    return true;
}

QJsonObject toolFindOcrText(const QJsonObject& args)
{
    const QString text = jsonString(args, QStringLiteral("text")).trimmed();
    if (text.isEmpty())
        return mcpError(QStringLiteral("Missing 'text'"));
    winquery::WindowInfo window;
    QList<OcrHit> hits;
    QString error;
    // 'contains' defaults to true here and in toolClickOcrText, so the same text selects by the
    // same rule in both tools.
    if (!ocrFindInWindow(args, text, argBool(args, QStringLiteral("contains"), true), &window, &hits, &error))
        return mcpError(error);
    // Finding nothing is a normal answer for a search, whereas toolClickOcrText reports it as an
    // error because its click did not happen.
    if (hits.isEmpty())
        return mcpOkText(QStringLiteral("No OCR text matching \"%1\" in window \"%2\".").arg(text, window.title));
    // The values go into one arg() call, which fills all places at once; chained calls would also
    // replace a "%2" that occurs inside the recognised text.
    QString out = QStringLiteral("%1 OCR match(es) for \"%2\" in \"%3\":\n")
                      .arg(QString::number(hits.size()), text, window.title);
    QJsonArray json;
    for (int i = 0; i < hits.size(); ++i) {
        const OcrHit& h = hits[i];
        out += QStringLiteral("  [%1] \"%2\" → click at logical (%3,%4)\n")
                   .arg(QString::number(i), h.text, QString::number(h.click.x()),
                        QString::number(h.click.y()));
        json.append(objType({{"index", i}, {"text", h.text}, {"clickX", h.click.x()}, {"clickY", h.click.y()}}));
    }
    out += QStringLiteral("\nTo click one: click_ocr_text{text:\"%1\"[,index:N]}, or click{x,y,origin:\"desktop\"} "
                          "with a point above.\nJSON: %2")
               .arg(text, compactJson(json));
    return mcpOkText(out);
}

// Runs a fresh capture and OCR instead of reusing an earlier listing, so an index from
// find_ocr_text holds only while the window still shows the same matches in the same order. The
// click is first tried as a UIA invoke and then made with a borrowed cursor.
QJsonObject toolClickOcrText(const QJsonObject& args)
{
    const QString text = jsonString(args, QStringLiteral("text")).trimmed();
    if (text.isEmpty())
        return mcpError(QStringLiteral("Missing 'text'"));
    const bool contains = argBool(args, QStringLiteral("contains"), true);
    const bool dbl = argBool(args, QStringLiteral("double"), false);
    winquery::WindowInfo window;
    QList<OcrHit> hits;
    QString error;
    if (!ocrFindInWindow(args, text, contains, &window, &hits, &error))
        return mcpError(error);
    if (hits.isEmpty())
        return mcpError(QStringLiteral("No OCR text matching \"%1\" in window \"%2\".").arg(text, window.title));
    int index = 0;
    if (hits.size() >= 2) {
        // Several matches without an index are refused, not guessed at; the error numbers the
        // candidates so that the next call can choose.
        if (!args.contains(QStringLiteral("index"))) {
            QString list;
            for (int i = 0; i < hits.size(); ++i)
                list += QStringLiteral("\n  [%1] \"%2\"").arg(QString::number(i), hits[i].text);
            return mcpError(QStringLiteral("Ambiguous: %1 OCR matches for \"%2\" — pass index:N to pick one.%3")
                                .arg(QString::number(hits.size()), text, list));
        }
        // An index outside the list is pulled to the nearest end: with 3 hits, 7 becomes 2 and -1
        // becomes 0. With a single hit the index is not read at all.
        index = qBound(0, argInt(args, QStringLiteral("index"), 0), int(hits.size()) - 1);
    }
    const OcrHit& hit = hits[index];
    const QPoint p = desktop::clampToVirtualDesktop(hit.click);
    const bool raw = argBool(args, QStringLiteral("raw"), false);
    // An invoke triggers a control once and cannot stand for a double click, and raw asks for the
    // pixel click outright, so both skip it.
    if (!dbl && !raw) {
        QString description;
        QString reason;
        QString name;
        const int outcome = tryUiaInvokeAtLogical(p, &description, &reason, &name);
        if (outcome == 0)
            return withActedElement(
                mcpOkText(QStringLiteral("Invoked %1 at OCR text \"%2\" (%3,%4) in \"%5\" — cursor not moved "
                                         "(target window was focused).")
                              .arg(description, hit.text, QString::number(p.x()),
                                   QString::number(p.y()), window.title)),
                name);
        // A disabled control ends the call here, since a pixel click on it would do nothing.
        // Outcomes other than 0 and 2 go on to the pointer click below.
        if (outcome == 2)
            return mcpError(QStringLiteral("Refused: %1 at OCR text \"%2\" (%3,%4). Clicking a disabled control "
                                           "does nothing — wait for it to become enabled (wait_for_element) or "
                                           "act elsewhere. Pass raw:true if you really want the pixel click "
                                           "anyway.")
                                .arg(reason, hit.text, QString::number(p.x()), QString::number(p.y())));
    }
    // The pointer never operates this program's own controls.
    const QString own = desktop::ownWindowAt(p);
    if (!own.isEmpty())
        return ownWindowRefusal(p, own);
    const automation::CursorBorrow borrow = desktop::borrowCursor(p.x(), p.y());
    QJsonObject result;
    if (!borrow.moved)
        result = mcpError(QStringLiteral("moveCursorTo failed"));
    else if (!desktop::clickAtCursor(QStringLiteral("left"), dbl))
        result = mcpError(QStringLiteral("click failed (platform unsupported?)"));
    else
        result = mcpOkText(QStringLiteral("%1clicked OCR text \"%2\" at logical (%3,%4) in \"%5\".")
                               .arg(dbl ? QStringLiteral("Double-") : QString(), hit.text,
                                    QString::number(p.x()), QString::number(p.y()), window.title));
    // The one exit after borrowing, reached whether the move failed, the click failed or both
    // worked; a return added above it would leave the cursor at the target.
    desktop::returnCursor(borrow);
    return result;
}

}  // namespace tessary::mcptools
