#include "history/historysettings.h"

#include "core/configmanager.h"

#include <type_traits>
#include <utility>

namespace tessary::historysettings {

namespace {

std::function<int()> g_capacity;
std::function<bool()> g_trimDeletesFiles;
std::function<int()> g_auditRetention;

// The settings store grows its getters key by key; until a getter exists its
// documented default is used, and the getter is picked up as soon as it lands.
template <typename C, typename = void>
struct HasCapacity : std::false_type {};
template <typename C>
struct HasCapacity<C, std::void_t<decltype(std::declval<const C&>().historyCapacity())>>
    : std::true_type {};

template <typename C, typename = void>
struct HasTrimDeletesFiles : std::false_type {};
template <typename C>
struct HasTrimDeletesFiles<
    C, std::void_t<decltype(std::declval<const C&>().historyTrimDeletesFiles())>>
    : std::true_type {};

template <typename C, typename = void>
struct HasAuditRetention : std::false_type {};
template <typename C>
struct HasAuditRetention<C,
                         std::void_t<decltype(std::declval<const C&>().mcpAuditRetentionDays())>>
    : std::true_type {};

template <typename C>
int configCapacity(const C& config)
{
    if constexpr (HasCapacity<C>::value)
        return config.historyCapacity();
    else
        return 100;
}

template <typename C>
bool configTrimDeletesFiles(const C& config)
{
    if constexpr (HasTrimDeletesFiles<C>::value)
        return config.historyTrimDeletesFiles();
    else
        return false;
}

template <typename C>
int configAuditRetention(const C& config)
{
    if constexpr (HasAuditRetention<C>::value)
        return config.mcpAuditRetentionDays();
    else
        return 30;
}

}  // namespace

int capacity()
{
    return g_capacity ? g_capacity() : configCapacity(ConfigManager::instance());
}

bool trimDeletesFiles()
{
    return g_trimDeletesFiles ? g_trimDeletesFiles()
                              : configTrimDeletesFiles(ConfigManager::instance());
}

int auditRetentionDays()
{
    return g_auditRetention ? g_auditRetention() : configAuditRetention(ConfigManager::instance());
}

void setCapacitySource(std::function<int()> source) { g_capacity = std::move(source); }
void setTrimDeletesFilesSource(std::function<bool()> source)
{
    g_trimDeletesFiles = std::move(source);
}
void setAuditRetentionSource(std::function<int()> source) { g_auditRetention = std::move(source); }

}  // namespace tessary::historysettings
