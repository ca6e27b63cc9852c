/*
 * Keeps the tools as rows of one table and answers every question about them by walking it.
 * Lookups by id go through toolEntry, and createTool calls the factory stored in the row it finds.
 * Lookups by surface test the row's bits, so a row's place in the table also sets its place in
 * toolIds. Labels stay untranslated in the table and are translated at each request.
 */
#include "annotate/tooltable.h"

#include "annotate/blurtool.h"
#include "annotate/brushtool.h"
#include "annotate/callouttool.h"
#include "annotate/countertool.h"
#include "annotate/highlightertool.h"
#include "annotate/mosaictool.h"
#include "annotate/shapetools.h"
#include "annotate/stamptool.h"
#include "annotate/texttool.h"

#include <QCoreApplication>
#include <QKeySequence>

namespace tessary {

namespace {

// The address of a constructor cannot be taken, so each row points to an instance of this template
// instead.
template <class T>
Tool* make(QObject* parent)
{
    return new T(parent);
}

constexpr unsigned kCapture = unsigned(ToolSurface::Capture);
constexpr unsigned kEditor = unsigned(ToolSurface::Editor);
constexpr unsigned kScreen = unsigned(ToolSurface::ScreenAnnotate);
// The surface values are single bits, so they combine: 1 | 2 | 4 = 7 here, and a row with kCapture
// | kEditor holds 3.
constexpr unsigned kEverywhere = kCapture | kEditor | kScreen;

}  // namespace

const QList<ToolEntry>& toolTable()
{
    using K = IconFactory::Kind;
    // Built on the first call and kept until the program ends, which is why toolEntry may hand out
    // pointers to its rows.
    static const QList<ToolEntry> sTable = {
        {"rect", &make<RectTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "矩形"), Qt::Key_R, K::Square, kEverywhere},
        {"ellipse", &make<EllipseTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "椭圆"), Qt::Key_O, K::Circle, kEverywhere},
        {"arrow", &make<ArrowTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "箭头"), Qt::Key_A, K::ArrowUpRight, kEverywhere},
        {"line", &make<LineTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "直线"), Qt::Key_L, K::Slash, kEverywhere},
        {"pencil", &make<BrushTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "画笔"), Qt::Key_P, K::Pencil, kEverywhere},
        {"text", &make<TextTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "文字"), Qt::Key_T, K::Type, kEverywhere},
        {"mosaic", &make<MosaicTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "马赛克"), Qt::Key_M, K::Mosaic, kCapture | kEditor},
        {"blur", &make<BlurTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "模糊"), Qt::Key_B, K::Droplet, kCapture | kEditor},
        {"counter", &make<CounterTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "计数"), Qt::Key_N, K::ListOrdered, kCapture | kEditor},
        {"stamp", &make<StampTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "图章"), Qt::Key_K, K::Stamp, kCapture | kEditor},
        {"highlighter", &make<HighlighterTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "高亮笔"), Qt::Key_H, K::Highlighter, kEverywhere},
        // The editor places no callouts.
        {"callout", &make<CalloutTool>, QT_TRANSLATE_NOOP("tessary::ToolTable", "标注框"), Qt::Key_G, K::Callout, kCapture},
    };
    return sTable;
}

const ToolEntry* toolEntry(const QString& id)
{
    for (const ToolEntry& entry : toolTable()) {
        if (id == QLatin1String(entry.id))
            return &entry;
    }
    return nullptr;
}

QStringList toolIds(ToolSurface surface)
{
    QStringList out;
    for (const ToolEntry& entry : toolTable()) {
        if (entry.offeredOn(surface))
            out << QString::fromLatin1(entry.id);
    }
    return out;
}

QString toolForLetter(int key, ToolSurface surface)
{
    // 0 marks a row without a letter, so it must not be looked up as a key: it would match such a
    // row.
    if (key == 0)
        return QString();
    for (const ToolEntry& entry : toolTable()) {
        // M picks the mosaic in the editor, but on the live desktop its bits give 3 & 4 = 0, the
        // search runs on and the result is empty.
        if (entry.letter == key && entry.offeredOn(surface))
            return QString::fromLatin1(entry.id);
    }
    return QString();
}

QString toolLabel(const ToolEntry& entry)
{
    // The context must equal the one in the table's QT_TRANSLATE_NOOP marks, or the translation is
    // not found.
    return QCoreApplication::translate("tessary::ToolTable", entry.label);
}

QString toolLetterText(const ToolEntry& entry)
{
    return entry.letter ? QKeySequence(entry.letter).toString(QKeySequence::PortableText) : QString();
}

QString toolButtonTip(const ToolEntry& entry)
{
    const QString letter = toolLetterText(entry);
    return letter.isEmpty() ? toolLabel(entry)
                            : QCoreApplication::translate("tessary::ToolTable", "%1 (%2)").arg(toolLabel(entry), letter);
}

Tool* createTool(const QString& id, QObject* parent)
{
    const ToolEntry* entry = toolEntry(id);
    // The surface is not checked here: any id in the table gives a tool.
    return entry ? entry->create(parent) : nullptr;
}

}  // namespace tessary
