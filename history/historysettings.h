#pragma once

// The three settings the history store reads: capacity, whether trimming also
// deletes the user's own file, and how long MCP audit rows are kept. They come
// from ConfigManager; a source installed here replaces that (tests).

#include <functional>

namespace tessary::historysettings {

int capacity();            // "history/capacity", 20..100000, default 100
bool trimDeletesFiles();   // "history/trimDeletesFiles", default false
int auditRetentionDays();  // "ai/mcpAuditRetentionDays", 1..365, default 30

// An empty function restores the ConfigManager value.
void setCapacitySource(std::function<int()> source);
void setTrimDeletesFilesSource(std::function<bool()> source);
void setAuditRetentionSource(std::function<int()> source);

}  // namespace tessary::historysettings
