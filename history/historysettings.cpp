/*
 * Answers each settings query from an installed source function when there is one and from
 * ConfigManager otherwise; the choice is made anew at each call, so a new source counts at once.
 */
#include "history/historysettings.h"

#include "core/configmanager.h"

#include <utility>

namespace tessary::historysettings {

namespace {

// Plain globals without a lock: install sources while no other thread reads the settings.
std::function<int()> g_capacity;
std::function<bool()> g_trimDeletesFiles;
std::function<int()> g_auditRetention;

}  // namespace

int capacity()
{
    return g_capacity ? g_capacity() : ConfigManager::instance().historyCapacity();
}

bool trimDeletesFiles()
{
    return g_trimDeletesFiles ? g_trimDeletesFiles()
                              : ConfigManager::instance().historyTrimDeletesFiles();
}

int auditRetentionDays()
{
    return g_auditRetention ? g_auditRetention() : ConfigManager::instance().mcpAuditRetentionDays();
}

void setCapacitySource(std::function<int()> source) { g_capacity = std::move(source); }
void setTrimDeletesFilesSource(std::function<bool()> source)
{
    g_trimDeletesFiles = std::move(source);
}
void setAuditRetentionSource(std::function<int()> source) { g_auditRetention = std::move(source); }

}  // namespace tessary::historysettings
