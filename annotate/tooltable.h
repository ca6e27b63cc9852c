#pragma once

// The twelve annotation tools, in toolbar order. A new tool is one new file
// and one row here.

#include <QList>
#include <QString>

class QObject;

namespace tessary {

class Tool;

struct ToolEntry {
    const char* id;
    Tool* (*create)(QObject* parent);
};

const QList<ToolEntry>& toolTable();

// A new tool for a stable id, owned by `parent`; null for an unknown id.
Tool* createTool(const QString& id, QObject* parent);

}  // namespace tessary
