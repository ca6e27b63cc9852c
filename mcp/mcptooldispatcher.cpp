// The tool registry: declarations, the three catalogue shapes, the settings
// copy behind the gates, the hook records and get_presence_state.
#include "mcp/mcptooldispatcher.h"

#include "mcp/mcpcall.h"

#include "core/application.h"
#include "core/logging.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptools_common.h"
#include "platform/automationservice.h"
#include "platform/userpresenceservice.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QFile>
#include <QMetaMethod>
#include <QHash>
#include <QStringDecoder>

#include <sys/stat.h>
#include <time.h>


namespace tessary {

namespace mcptools {

namespace {

// One record of each kind for the process, made on first use.
template <class Hooks>
Hooks& hookRecord()
{
    static Hooks hooks;
    return hooks;
}

}  // namespace

McpToolDispatcher::BackgroundHooks& backgroundHooks()
{
    return hookRecord<McpToolDispatcher::BackgroundHooks>();
}

McpToolDispatcher::OcrHook& ocrHook()
{
    return hookRecord<McpToolDispatcher::OcrHook>();
}

McpToolDispatcher::ActionOverlayHooks& actionOverlayHooks()
{
    return hookRecord<McpToolDispatcher::ActionOverlayHooks>();
}

McpToolDispatcher::RecordingHooks& recordingHooks()
{
    return hookRecord<McpToolDispatcher::RecordingHooks>();
}

}  // namespace mcptools

namespace {

// Bound before main runs; they point at the records above, not at copies.
McpToolDispatcher::OcrHook* g_ocrHook = &mcptools::ocrHook();
McpToolDispatcher::BackgroundHooks* g_bgHooks = &mcptools::backgroundHooks();
McpToolDispatcher::ActionOverlayHooks* g_overlayHooks = &mcptools::actionOverlayHooks();
McpToolDispatcher::RecordingHooks* g_recHooks = &mcptools::recordingHooks();

// A file changed within this long before it was read may change again
// without its stamp showing it (timestamps coarser than the writes): such a
// copy is read again at every use until the file is older than that.
constexpr qint64 kRacyWindowNs = 2'000'000'000LL;
// How long quitting waits for cancelled calls to end.
constexpr int kQuitWaitMs = 3000;

// Qt's INI escapes in section and key names: %XX, %UXXXX, and "\" for "/".
QString unescapedName(const QString& raw)
{
    QString out;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
        } else if (c == QLatin1Char('%') && i + 5 < raw.size() && raw.at(i + 1) == QLatin1Char('U')) {
            bool ok = false;
            const ushort u = raw.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(u);
                i += 5;
            } else {
                out += c;
            }
        } else if (c == QLatin1Char('%') && i + 2 < raw.size()) {
            bool ok = false;
            const ushort u = raw.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(u);
                i += 2;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// A value as the settings writer stores booleans, numbers and plain texts:
// bare, or in double quotes with backslash escapes.
QString unquotedValue(const QString& raw)
{
    const QString v = raw.trimmed();
    if (v.size() < 2 || !v.startsWith(QLatin1Char('"')) || !v.endsWith(QLatin1Char('"')))
        return v;
    QString out;
    for (int i = 1; i < v.size() - 1; ++i) {
        QChar c = v.at(i);
        if (c == QLatin1Char('\\') && i + 1 < v.size() - 1) {
            c = v.at(++i);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('t'))
                c = QLatin1Char('\t');
        }
        out += c;
    }
    return out;
}

// Reads the settings file the way the gates need it: every line blank, a
// comment, a section header or key=value, else nothing is trusted (a
// half-written or foreign file). Read anew from the bytes at every
// synchronisation, so a file that was unreadable for a while and came back
// unchanged is read again too.
bool parseSettings(const QByteArray& bytes, QHash<QString, QString>* values)
{
    if (bytes.contains('\0'))
        return false;
    // A byte-order mark, as some editors write one, is dropped and no fault.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    QString group;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                return false;
            group = unescapedName(line.mid(1, line.size() - 2).trimmed());
            if (group.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                group.clear();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed().isEmpty())
            return false;
        const QString key = unescapedName(line.left(eq).trimmed());
        values->insert(group.isEmpty() ? key : group + QLatin1Char('/') + key,
                       unquotedValue(line.mid(eq + 1)));
    }
    return true;
}

// What a stat tells of the file, enough to see it was replaced (the settings
// store writes a temporary file and renames it, so a new inode) or edited in
// place (size, modification and change times).
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
               && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
};

FileStamp stampOf(const QString& path)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000LL + st.st_ctim.tv_nsec;
    return stamp;
}

qint64 nowNs()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

struct SettingsCopy {
    QHash<QString, QString> values;
    FileStamp stamp;
    qint64 readAtNs = 0;
    bool synced = false;
    bool trustworthy = true;
};

// The settings copy: a second reader of "config.ini", never a writer. The
// file is parsed again only when a stat shows it changed, so a setting
// written by any process is seen by the next call, and an unchanged file
// costs one stat. GUI thread only (the sidecar's reader hops there too).
SettingsCopy& configSettings()
{
    static SettingsCopy copy;
    const QString path = Application::dataPath() + QStringLiteral("/config.ini");
    const FileStamp stamp = stampOf(path);
    const bool racy = copy.readAtNs - qMax(copy.stamp.modifiedNs, copy.stamp.changedNs) < kRacyWindowNs;
    if (copy.synced && stamp == copy.stamp && !(stamp.exists && racy))
        return copy;
    copy.synced = true;
    copy.stamp = stamp;
    copy.readAtNs = nowNs();
    copy.values.clear();
    // A missing file is a fresh start (defaults); one that exists must read
    // and parse, or every gate takes its restrictive value.
    bool ok = true;
    if (stamp.exists) {
        QFile file(path);
        ok = file.open(QIODevice::ReadOnly) && parseSettings(file.readAll(), &copy.values);
        if (!ok)
            copy.values.clear();
    }
    copy.trustworthy = ok;
    return copy;
}

QVariant storedValue(const char* key)
{
    const SettingsCopy& copy = configSettings();
    const auto it = copy.values.constFind(QLatin1String(key));
    return it == copy.values.constEnd() ? QVariant() : QVariant(*it);
}

}  // namespace

McpToolDispatcher::McpToolDispatcher() : m_waitPool(new QThreadPool(this))
{
    // Calls that wait each hold a thread for their whole wait. The thread
    // ends with its call: one kept idle could end after the application is
    // gone (Qt Test runs no event loop to quit), and the font caches of a
    // thread that drew text are then left behind.
    m_waitPool->setMaxThreadCount(32);
    m_waitPool->setExpiryTimeout(0);
    // Once the event loop ends nothing carries a waiting call's questions to
    // the GUI thread any more: end them all, and let their threads go while
    // the program's thread-local stores still stand.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            mcptools::cancelAllCalls();
            m_waitPool->waitForDone(kQuitWaitMs);
        });
}

McpToolDispatcher::~McpToolDispatcher()
{
    // Its own waiting calls end; those of another dispatcher go on.
    for (const std::shared_ptr<mcptools::CallControl>& c : std::as_const(m_waiting))
        c->cancel();
    m_waitPool->waitForDone();
}

const ToolSpec* McpToolDispatcher::find(const QString& name) const
{
    for (const ToolSpec& spec : m_tools) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

void McpToolDispatcher::registerTool(ToolSpec spec)
{
    for (ToolSpec& existing : m_tools) {
        if (existing.name == spec.name) {
            existing = std::move(spec);
            return;
        }
    }
    m_tools.append(std::move(spec));
}

namespace {

mcptools::ToolFamilyRegistration g_workflowTools = nullptr;

// The workflow set's place in the catalogue: whatever the workflows
// installed (setWorkflowToolsRegistration), else nothing.
void registerWorkflowSlot(McpToolDispatcher& dispatcher)
{
    if (g_workflowTools)
        g_workflowTools(dispatcher);
}

// Until start-up installs the families, the workflow set alone (what a
// program without the tool families has).
QList<McpToolDispatcher::ToolFamily>& toolFamilies()
{
    static QList<McpToolDispatcher::ToolFamily> families{&registerWorkflowSlot};
    return families;
}

}  // namespace

void mcptools::setWorkflowToolsRegistration(ToolFamilyRegistration registration)
{
    g_workflowTools = registration;
}

McpToolDispatcher::ToolFamily mcptools::workflowToolsSlot()
{
    return &registerWorkflowSlot;
}

void McpToolDispatcher::setToolFamilies(const QList<ToolFamily>& families)
{
    toolFamilies() = families;
}

void McpToolDispatcher::registerBuiltinTools()
{
    if (m_builtinsRegistered)
        return;
    m_builtinsRegistered = true;
    for (ToolFamily family : std::as_const(toolFamilies()))
        family(*this);

    ToolSpec presenceTool;
    presenceTool.name = QStringLiteral("get_presence_state");
    presenceTool.description = QStringLiteral(
        "Check whether automation can run RIGHT NOW. Read-only; needs no arming. It reports the "
        "two reasons automation gets paused: the user using the mouse or keyboard, and a "
        "sensitive window (a password prompt, the lock screen) having focus. Returns yielding, "
        "ms_since_user_input, retry_after_ms, secure_focus and blocker. Call it after a yield or "
        "sensitive-window rejection to poll instead of retrying blindly; when blocker names a "
        "window, retrying will not help until that window is dismissed, so tell the user which "
        "one to close. Only real user input counts; your own clicks are excluded. On this "
        "desktop neither user input nor sensitive windows are detected, so it always answers "
        "CLEAR.");
    presenceTool.inputSchema = mcptools::schemaNoProps();
    presenceTool.handler = [](const QJsonObject&) {
        const PresenceChecks& checks = presence();
        const qint64 ms = checks.msSinceLastUserInput();
        const int window = yieldWindowMs();
        const bool yielding = checks.shouldYield(window);
        const bool secure = checks.isSecureContext();
        QString blocker;
        QString text;
        if (secure) {
            blocker = checks.lastSecureReason();
            text = QStringLiteral("BLOCKED by a sensitive/system window — %1. Retrying will not "
                                  "clear this; that window must be dismissed first (Esc for "
                                  "Start/Search/Notification Centre; only the user can dismiss "
                                  "UAC or the lock screen).")
                       .arg(blocker);
        } else if (yielding) {
            text = QStringLiteral("YIELDING — the user is active (last input %1 ms ago). Wait ~%2 "
                                  "ms before retrying automation.")
                       .arg(ms)
                       .arg(window - ms);
        } else {
            text = QStringLiteral("CLEAR — no recent user input and no sensitive window in focus; "
                                  "automation may proceed.");
        }
        QJsonObject result = mcptools::mcpOkText(text);
        result.insert(QStringLiteral("yielding"), yielding);
        result.insert(QStringLiteral("ms_since_user_input"), ms < 3600001 ? double(ms) : -1.0);
        result.insert(QStringLiteral("retry_after_ms"), yielding ? double(window - ms) : 0.0);
        result.insert(QStringLiteral("secure_focus"), secure);
        result.insert(QStringLiteral("blocker"), blocker);
        return result;
    };
    registerTool(std::move(presenceTool));
    qCInfo(txService) << "MCP · built-in tools registered ·" << m_tools.size();
}

bool McpToolDispatcher::hasTool(const QString& name) const
{
    return find(name) != nullptr;
}

const ToolSpec* McpToolDispatcher::spec(const QString& name) const
{
    return find(name);
}

bool McpToolDispatcher::listed(const ToolSpec& spec)
{
    return !spec.available || spec.available();
}

bool McpToolDispatcher::isAvailable(const QString& name) const
{
    const ToolSpec* s = find(name);
    return s && listed(*s);
}

QStringList McpToolDispatcher::toolNames() const
{
    QStringList names;
    for (const ToolSpec& spec : m_tools)
        names << spec.name;
    return names;
}

namespace {

// What a client may assume of a tool, from its tier: a read-only tool
// changes nothing; a tool that deletes, or drives the mouse, may destroy
// something; deleting the same thing again changes nothing more.
QJsonObject annotationsOf(const ToolSpec& spec)
{
    const bool readOnly = spec.tier == ToolTier::ReadOnly;
    QJsonObject a{{QStringLiteral("readOnlyHint"), readOnly}};
    if (!readOnly) {
        a.insert(QStringLiteral("destructiveHint"), spec.deletes || spec.tier == ToolTier::Automation);
        if (spec.deletes)
            a.insert(QStringLiteral("idempotentHint"), true);
    }
    return a;
}

}  // namespace

QJsonArray McpToolDispatcher::toolsList() const
{
    QJsonArray out;
    for (const ToolSpec& spec : m_tools) {
        if (!listed(spec))
            continue;
        out.append(QJsonObject{{QStringLiteral("name"), spec.name},
                               {QStringLiteral("description"), spec.description},
                               {QStringLiteral("inputSchema"), spec.inputSchema},
                               {QStringLiteral("annotations"), annotationsOf(spec)}});
    }
    return out;
}

QJsonArray McpToolDispatcher::toolsListForClaude() const
{
    QJsonArray out;
    for (const ToolSpec& spec : m_tools) {
        if (!listed(spec))
            continue;
        out.append(QJsonObject{{QStringLiteral("name"), spec.name},
                               {QStringLiteral("description"), spec.description},
                               {QStringLiteral("input_schema"), spec.inputSchema}});
    }
    return out;
}

QJsonArray McpToolDispatcher::toolsListForOpenAi() const
{
    // Not strict: strict mode would force every optional argument to be sent
    // and refuses nested object schemas that lack their own closed lists.
    QJsonArray out;
    for (const ToolSpec& spec : m_tools) {
        if (!listed(spec))
            continue;
        QJsonObject parameters = spec.inputSchema;
        if (parameters.value(QStringLiteral("type")).toString() == QLatin1String("object")) {
            parameters.insert(QStringLiteral("additionalProperties"), false);
            if (!parameters.value(QStringLiteral("required")).isArray())
                parameters.insert(QStringLiteral("required"), QJsonArray());
        }
        out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function")},
                               {QStringLiteral("name"), spec.name},
                               {QStringLiteral("description"), spec.description},
                               {QStringLiteral("parameters"), parameters},
                               {QStringLiteral("strict"), false}});
    }
    return out;
}

bool McpToolDispatcher::pinShotConnected() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&McpToolDispatcher::pinShotRequested));
}

QJsonObject McpToolDispatcher::errorResult(const QString& text) const
{
    return mcptools::mcpError(text);
}

QVariant McpToolDispatcher::readConfigValue(const char* key)
{
    return storedValue(key);
}

bool McpToolDispatcher::configFileTrustworthy()
{
    return configSettings().trustworthy;
}

bool McpToolDispatcher::readConfigBool(const char* key, bool defaultValue)
{
    const QVariant v = storedValue(key);
    return v.isValid() ? v.toBool() : defaultValue;
}

int McpToolDispatcher::readConfigInt(const char* key, int defaultValue)
{
    bool ok = false;
    const int v = storedValue(key).toInt(&ok);
    return ok ? v : defaultValue;
}

qint64 McpToolDispatcher::readConfigLongLong(const char* key, qint64 defaultValue)
{
    bool ok = false;
    const qint64 v = storedValue(key).toLongLong(&ok);
    return ok ? v : defaultValue;
}

void McpToolDispatcher::setBackgroundHooks(BackgroundHooks hooks)
{
    *g_bgHooks = std::move(hooks);
}

void McpToolDispatcher::setOcrHook(OcrHook hook)
{
    *g_ocrHook = std::move(hook);
}

void McpToolDispatcher::setActionOverlayHooks(ActionOverlayHooks hooks)
{
    *g_overlayHooks = std::move(hooks);
}

void McpToolDispatcher::setRecordingHooks(RecordingHooks hooks)
{
    *g_recHooks = std::move(hooks);
}

namespace {

McpToolDispatcher::PresenceChecks realPresence()
{
    McpToolDispatcher::PresenceChecks c;
    c.ensureTracking = [] { UserPresenceService::instance().ensureTracking(); };
    c.shouldYield = [](int windowMs) { return UserPresenceService::instance().shouldYield(windowMs); };
    c.msSinceLastUserInput = [] { return UserPresenceService::instance().msSinceLastUserInput(); };
    c.noteAutomationActivity = [] { UserPresenceService::instance().noteAutomationActivity(); };
    c.isSecureContext = [] { return automation::isSecureContext(); };
    c.lastSecureReason = [] { return automation::lastSecureReason(); };
    return c;
}

McpToolDispatcher::PresenceChecks& presenceStore()
{
    static McpToolDispatcher::PresenceChecks checks = realPresence();
    return checks;
}

}  // namespace

const McpToolDispatcher::PresenceChecks& McpToolDispatcher::presence()
{
    return presenceStore();
}

void McpToolDispatcher::setPresenceChecks(PresenceChecks checks)
{
    const PresenceChecks real = realPresence();
    if (!checks.ensureTracking)
        checks.ensureTracking = real.ensureTracking;
    if (!checks.shouldYield)
        checks.shouldYield = real.shouldYield;
    if (!checks.msSinceLastUserInput)
        checks.msSinceLastUserInput = real.msSinceLastUserInput;
    if (!checks.noteAutomationActivity)
        checks.noteAutomationActivity = real.noteAutomationActivity;
    if (!checks.isSecureContext)
        checks.isSecureContext = real.isSecureContext;
    if (!checks.lastSecureReason)
        checks.lastSecureReason = real.lastSecureReason;
    presenceStore() = std::move(checks);
}

}  // namespace tessary
