#include "annotate/tool.h"

#include "annotate/tooltable.h"

namespace tessary {

Tool::Tool(QObject* parent) : QObject(parent) {}

QString Tool::name() const
{
    const ToolEntry* entry = toolEntry(id());
    return entry ? QString::fromUtf8(entry->label) : id();
}

QIcon Tool::icon() const
{
    return {};
}

void Tool::cancel() {}

bool Tool::isOneShot() const
{
    return false;
}

int Tool::effectiveWidth() const
{
    return m_width;
}

QFont::Weight toolFontWeight(int step)
{
    if (step <= 1)
        return QFont::Light;
    if (step == 2)
        return QFont::Normal;
    if (step == 3)
        return QFont::DemiBold;
    if (step <= 5)
        return QFont::Bold;
    return QFont::Black;
}

}  // namespace tessary
