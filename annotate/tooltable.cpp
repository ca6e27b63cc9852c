#include "annotate/tooltable.h"

#include "annotate/arrowtool.h"
#include "annotate/blurtool.h"
#include "annotate/brushtool.h"
#include "annotate/callouttool.h"
#include "annotate/countertool.h"
#include "annotate/ellipsetool.h"
#include "annotate/highlightertool.h"
#include "annotate/linetool.h"
#include "annotate/mosaictool.h"
#include "annotate/recttool.h"
#include "annotate/stamptool.h"
#include "annotate/texttool.h"

namespace tessary {

namespace {
template <class T>
Tool* make(QObject* parent)
{
    return new T(parent);
}
}  // namespace

const QList<ToolEntry>& toolTable()
{
    static const QList<ToolEntry> sTable = {
        {"pencil", &make<BrushTool>},   {"highlighter", &make<HighlighterTool>},
        {"line", &make<LineTool>},      {"arrow", &make<ArrowTool>},
        {"rect", &make<RectTool>},      {"ellipse", &make<EllipseTool>},
        {"blur", &make<BlurTool>},      {"mosaic", &make<MosaicTool>},
        {"text", &make<TextTool>},      {"callout", &make<CalloutTool>},
        {"counter", &make<CounterTool>}, {"stamp", &make<StampTool>},
    };
    return sTable;
}

Tool* createTool(const QString& id, QObject* parent)
{
    for (const ToolEntry& entry : toolTable()) {
        if (id == QLatin1String(entry.id))
            return entry.create(parent);
    }
    return nullptr;
}

}  // namespace tessary
