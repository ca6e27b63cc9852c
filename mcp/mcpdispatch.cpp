// One tool call: gates in their fixed order, the action overlay, the run
// with its exceptions caught, the verdict, the audit row and the workflow
// recorder.
#include "mcp/mcptooldispatcher.h"

#include "core/configkeys.h"
#include "history/storageservice.h"
#include "mcp/actiondescription.h"
#include "mcp/mcpargcheck.h"
#include "mcp/mcpcall.h"
#include "mcp/mcptoolfamilies.h"
#include "mcp/mcptools_common.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QSet>
#include <QThreadPool>

#include <exception>
#include <optional>

namespace tessary {

namespace {

// The one observer of the process, created on first use. It stays empty until setCallObserver
// fills it, so finishCall tests it before calling.
McpToolDispatcher::CallObserver& callObserver()
{
    static McpToolDispatcher::CallObserver observer;
    return observer;
}

// The text limits count QString characters and leave out the ellipsis that cut adds; the thumbnail
// side is in pixels.
constexpr int kParamsLimit = 300;
constexpr int kSummaryLimit = 200;
constexpr int kTextPartLimit = 120;
constexpr int kThumbSide = 240;
const QChar kEllipsis(0x2026);

// The defaults of the gate keys are the settings table's, so this reader and
// the settings store cannot disagree.
struct KeyDefault {
    const char* key;
    const char* def;
};
// Picks just the key and the default out of each row of the settings table. The parameter list has
// to follow that table's columns.
#define TX_MCP_KEY_DEFAULT(kind, api, getter, Setter, key, def, ...) KeyDefault{key, def},
const KeyDefault kTableDefaults[] = {TESSARY_CONFIG_KEYS(TX_MCP_KEY_DEFAULT)};
#undef TX_MCP_KEY_DEFAULT

QString defaultOf(const char* key)
{
    for (const KeyDefault& row : kTableDefaults) {
        if (qstrcmp(row.key, key) == 0)
            return QString::fromUtf8(row.def);
    }
    // A key the table lacks stops a debug build here. In a release build the empty result is no
    // boolean to boolOf, so a gate switch read with such a key counts as unreadable and not as on.
    Q_ASSERT_X(false, "defaultOf", key);
    return QString();
}

// Only what the settings store writes, or a person would: true/false, 1/0.
std::optional<bool> boolOf(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// A gate switch: its stored value when readable, its default when absent,
// nothing when present but no boolean.
std::optional<bool> gateBool(const char* key)
{
    const QVariant stored = McpToolDispatcher::readConfigValue(key);
    if (!stored.isValid())
        return boolOf(defaultOf(key));
    // Only a string is accepted. A value that is present but of another type must not fall back to
    // the default, because that default may be on.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return boolOf(stored.toString());
}

// One reading of the safety settings, taken afresh for each call that gets as far as the gates.
// The initial values are the closed state: no permission, no grant, and yielding to the user
// switched on.
struct Gates {
    // Set when the settings cannot be trusted: every switch is then closed,
    // and this says why (the user did not turn anything off).
    QString unreadable;
    bool allowScreenshot = false;
    bool allowRecording = false;
    bool allowDelete = false;
    bool allowAutomation = false;
    bool alwaysAllow = false;
    qint64 armedUntil = 0;
    bool yieldToUser = true;
    int yieldWindowMs = 2500;
    bool showOverlay = true;
};

// A stored value as it can appear in a message: one line, not too long.
QString shownValue(const QString& value)
{
    QString v = value.simplified();
    // The cut comes after simplified, so line breaks and runs of spaces do not use up the 40
    // characters.
    if (v.size() > 40)
        v = v.left(40) + kEllipsis;
    return v;
}

// Everything closed unless the file reads and every switch is a boolean.
Gates readGates()
{
    Gates closed;
    if (!McpToolDispatcher::configFileTrustworthy()) {
        closed.unreadable = QStringLiteral("Tessary's settings file (config.ini) cannot be read or is not a "
                                           "settings file");
        return closed;
    }
    // The order matters: values[0] to values[6] are assigned to the fields below by position. A
    // new key has to be added in both places.
    const char* const keys[] = {"ai/mcpAllowScreenshot", "ai/mcpAllowRecording", "ai/mcpAllowDelete",
                                "ai/mcpAllowAutomation", "ai/mcpAutomationAlwaysAllow", "ai/mcpYieldToUser",
                                "ai/mcpShowActionOverlay"};
    std::optional<bool> values[std::size(keys)];
    for (size_t i = 0; i < std::size(keys); ++i) {
        values[i] = gateBool(keys[i]);
        if (!values[i]) {
            // The first unreadable switch closes them all, even for a tool that does not depend on
            // it. The message quotes the key and its value so that the user can find the entry.
            closed.unreadable =
                QStringLiteral("the setting %1 in Tessary's config.ini holds \"%2\", which is not true or false")
                    .arg(QString::fromLatin1(keys[i]),
                         shownValue(McpToolDispatcher::readConfigValue(keys[i]).toString()));
            return closed;
        }
    }
    Gates g;
    g.allowScreenshot = *values[0];
    g.allowRecording = *values[1];
    g.allowDelete = *values[2];
    g.allowAutomation = *values[3];
    g.alwaysAllow = *values[4];
    g.yieldToUser = *values[5];
    g.showOverlay = *values[6];
    // Seconds since the epoch, as the comparison in dispatchAsync uses them. This value and the
    // yield window are numbers and do not pass through gateBool, so they cannot set `unreadable`.
    g.armedUntil = McpToolDispatcher::readConfigLongLong("ai/mcpAutomationArmedUntil",
                                                         defaultOf("ai/mcpAutomationArmedUntil").toLongLong());
    g.yieldWindowMs = McpToolDispatcher::yieldWindowMs();
    return g;
}

// Images are kept only when the settings file reads and the switch is clearly on; an unreadable
// switch counts as off here, without any message.
bool keepAuditImages()
{
    if (!McpToolDispatcher::configFileTrustworthy())
        return false;
    return gateBool("ai/mcpAuditKeepImages").value_or(false);
}

QString cut(const QString& text, int limit)
{
    // The result can be one character longer than the limit: 301 characters cut at 300 become 300
    // plus the ellipsis.
    return text.size() > limit ? text.left(limit) + kEllipsis : text;
}

// What gets typed or put on the clipboard is kept by its length only.
QJsonObject redactedArguments(bool typesText, QJsonObject arguments)
{
    if (!typesText)
        return arguments;
    // The two argument names under which a typing tool carries its text. A tool that takes typed
    // text under another name needs that name added here, or the text reaches the audit row.
    for (const char* key : {"text", "value"}) {
        if (!arguments.contains(key))
            continue;
        const QJsonValue v = arguments.value(key);
        // A value that is no string counts by its JSON text (without the
        // brackets of the array it is written in).
        const QByteArray json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        // The number 12345 is written as [12345]; dropping the first and last byte leaves 12345,
        // which is then redacted like a typed string of five characters.
        const QString typed =
            v.isString() ? v.toString() : QString::fromUtf8(json.mid(1, json.size() - 2));
        arguments.insert(key, mcptools::redactedTyping(typed));
    }
    return arguments;
}

// Kind and size of each item, never its text.
QString sizeSummary(const QJsonObject& result)
{
    // Used for tools that read the user's own text: a text item of 42 characters becomes "text, 42
    // chars", and an image is named by its MIME type. Items of other types are left out.
    QStringList parts;
    for (const QJsonValue& v : result.value(QStringLiteral("content")).toArray()) {
        const QJsonObject item = v.toObject();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("text"))
            parts << QStringLiteral("text, %1 chars").arg(item.value(QStringLiteral("text")).toString().size());
        else if (type == QLatin1String("image"))
            parts << item.value(QStringLiteral("mimeType")).toString();
    }
    return parts.isEmpty() ? QStringLiteral("ok") : parts.join(QStringLiteral(" · "));
}

}  // namespace

namespace mcptools {

namespace {

// Per thread: a call that waits runs on a thread of its own.
QString& callerNow()
{
    // A new thread starts with an empty caller, and so does the peer below. The worker in
    // dispatchAsync therefore has to open both scopes again before it runs the handler.
    thread_local QString caller;
    return caller;
}

QString& peerNow()
{
    thread_local QString peer;
    return peer;
}

}  // namespace

QString currentCaller()
{
    return callerNow();
}

QString currentPeer()
{
    return peerNow();
}

CallerScope::CallerScope(const QString& source) : m_saved(callerNow())
{
    // Source "mcp" with peer "7" gives "mcp#7", so two peers of one source keep separate last
    // shots. The peer is read at this moment, so a PeerScope has to be opened before the
    // CallerScope.
    callerNow() = peerNow().isEmpty() ? source : source + QLatin1Char('#') + peerNow();
}

CallerScope::~CallerScope()
{
    // Puts back the saved name and does not clear it, because a nested call on the same thread
    // must leave the outer call's caller in place.
    callerNow() = m_saved;
}

PeerScope::PeerScope(const QString& peer) : m_saved(peerNow())
{
    // This changes the peer alone. A caller name already built from the former peer stays as it is
    // until the next CallerScope.
    peerNow() = peer;
}

PeerScope::~PeerScope()
{
    peerNow() = m_saved;
}

LastShot& lastShotSlotFor(const QString& caller)
{
    // A caller seen for the first time gets a default record. Do not hold the returned reference
    // across a lookup for another caller: inserting into a QHash can move its entries.
    static QHash<QString, LastShot> records;
    return records[caller];
}

LastShot& lastShotSlot()
{
    return lastShotSlotFor(currentCaller());
}

}  // namespace mcptools

QString McpToolDispatcher::configDefault(const char* key)
{
    return defaultOf(key);
}

int McpToolDispatcher::yieldWindowMs()
{
    // Keeps the window between 300 ms and ten minutes: a stored 50 gives 300, and 700000 gives
    // 600000. A value of 0 therefore does not switch yielding off; that is what ai/mcpYieldToUser
    // does.
    return qBound(300, readConfigInt("ai/mcpYieldWindowMs", defaultOf("ai/mcpYieldWindowMs").toInt()), 600000);
}

void McpToolDispatcher::setCallObserver(CallObserver observer)
{
    // Replaces the former observer; there is one slot, not a list. An empty function turns
    // observing off.
    callObserver() = std::move(observer);
}

// Everything a call needs after its gates have passed. It is held by shared_ptr because the
// worker, the queued completion and finishCall use it after dispatchAsync has returned.
struct McpToolDispatcher::Call {
    QString source;
    QString peer;
    QString toolName;
    QJsonObject arguments;
    ToolSpec spec;
    bool overlayShown = false;
    std::shared_ptr<mcptools::CallControl> control;
    Done done;
};

QJsonObject McpToolDispatcher::dispatch(const QString& source, const QString& toolName,
                                        const QJsonObject& arguments)
{
    // Shared with the completion, which may come after a quit ended the loop.
    struct Wait {
        QJsonObject result;
        bool finished = false;
        QEventLoop* loop = nullptr;
    };
    // The completion holds its own reference, so it can still write its result safely after
    // dispatch has returned and its stack is gone.
    auto wait = std::make_shared<Wait>();
    // The blocking form passes no control of its own; for a waiting tool dispatchAsync creates
    // one, which cancelAllCalls can reach.
    dispatchAsync(source, toolName, arguments, nullptr, [wait](const QJsonObject& r) {
        wait->result = r;
        wait->finished = true;
        if (wait->loop)
            wait->loop->quit();
    });
    // A refused call, or a tool that does not wait, has finished by now and needs no loop.
    // Starting one anyway would hang, since the quit() that ends it would already have been passed
    // over.
    if (!wait->finished) {
        QEventLoop loop;
        wait->loop = &loop;
        loop.exec();
        // The loop lives on this stack frame, so the pointer is cleared before the frame ends; a
        // late completion then finds null and does not touch it.
        wait->loop = nullptr;
        if (!wait->finished)
            return mcptools::mcpError(QStringLiteral("Internal: the program is quitting; the call did not finish."));
    }
    return wait->result;
}

void McpToolDispatcher::dispatchAsync(const QString& source, const QString& toolName,
                                      const QJsonObject& arguments,
                                      std::shared_ptr<mcptools::CallControl> control, Done done)
{
    // Covers the gates and a handler that runs in place. A waiting handler runs on another thread
    // and gets scopes of its own there.
    const mcptools::CallerScope caller(source);
    const ToolSpec* found = find(toolName);
    if (!found) {
        const QJsonObject error = mcptools::mcpError(QStringLiteral("Unknown tool: ") + toolName);
        audit(source, toolName, arguments, QStringLiteral("unknown tool"), QStringLiteral("error"),
              error);
        done(error);
        return;
    }
    // A copy: a handler that waits in a local loop lets nested calls run,
    // and one of them may register tools and move the list.
    const ToolSpec spec = *found;

    // A tool this desktop cannot do says so before any gate: arming it or
    // turning a switch on would not help.
    if (!listed(spec)) {
        const QString text = spec.unavailableText.isEmpty()
                                 ? QStringLiteral("%1 is not supported on this desktop.").arg(toolName)
                                 : spec.unavailableText;
        const QJsonObject error = mcptools::mcpError(text);
        audit(source, toolName, arguments, QStringLiteral("not supported here"), QStringLiteral("error"), error);
        done(error);
        return;
    }

    // Writes the audit row with the verdict "denied" and builds the error text, but does not
    // answer the client. The answer is sent by `refused`, so each refusal has to go through both
    // and then return.
    auto refuse = [&](const QString& summary, const QString& text) {
        audit(source, toolName, arguments, summary, QStringLiteral("denied"), QJsonObject());
        return mcptools::mcpError(text);
    };
    auto refused = [&](const QJsonObject& r) { done(r); };

    const QString page = mcptools::mcpPageLabel();
    const Gates gates = readGates();
    // A switch closed because the settings cannot be read says so, not that
    // the user turned it off.
    auto blocked = [&](const QString& what) {
        return refuse(QStringLiteral("settings unreadable"),
                      QStringLiteral("%1 is blocked: %2, so every AI safety switch counts as off until that is "
                                     "fixed. Ask the user to open Tessary's %3 page and set the switch again "
                                     "(that writes the setting anew). Do not retry before that.")
                          .arg(what, gates.unreadable, page));
    };
    // The gates add up: a tool that captures, records and deletes needs all three switches, and
    // the first closed one gives the answer. Each asks whether the settings were unreadable before
    // it blames the user's choice.
    if (spec.capturesScreen && !gates.allowScreenshot) {
        if (!gates.unreadable.isEmpty())
            return refused(blocked(QStringLiteral("Screenshot via AI")));
        return refused(refuse(QStringLiteral("screenshot disabled by user"),
                              QStringLiteral("Screenshot via AI is disabled by the user. Ask them to turn on %1 on "
                                             "Tessary's %2 page (%3 section). Do not retry before that.")
                                  .arg(mcptools::mcpPanelLabel("允许 AI 截屏"), page, mcptools::mcpPanelLabel("安全门控"))));
    }
    if (spec.recordsScreen && !gates.allowRecording) {
        if (!gates.unreadable.isEmpty())
            return refused(blocked(QStringLiteral("Screen recording via AI")));
        return refused(refuse(
            QStringLiteral("recording disabled by user"),
            QStringLiteral("Screen RECORDING via AI is disabled (this one is OFF out of the box — "
                           "recording continuously captures the screen, which is a different "
                           "privacy weight than a single screenshot). Ask the user to turn on %1 on "
                           "Tessary's %2 page (%3 section). Stopping a running recording "
                           "(recording_stop) still works either way.")
                .arg(mcptools::mcpPanelLabel("允许 AI 录屏"), page, mcptools::mcpPanelLabel("安全门控"))));
    }
    if (spec.deletes && !gates.allowDelete) {
        if (!gates.unreadable.isEmpty())
            return refused(blocked(QStringLiteral("Delete via AI")));
        return refused(refuse(QStringLiteral("delete disabled by user"),
                              QStringLiteral("Delete via AI is disabled by the user. Ask them to turn on %1 on "
                                             "Tessary's %2 page if they want you to delete shots.")
                                  .arg(mcptools::mcpPanelLabel("允许 AI 删除历史记录"), page)));
    }
    // Automation passes five checks in order: the switch, the time-limited grant, the user's own
    // activity, the focused window and, further down, the arguments. An earlier refusal hides the
    // later reasons.
    if (spec.tier == ToolTier::Automation) {
        if (!gates.allowAutomation) {
            if (!gates.unreadable.isEmpty())
                return refused(blocked(QStringLiteral("Mouse/keyboard automation via AI")));
            return refused(refuse(QStringLiteral("automation disabled by user"),
                                  QStringLiteral("Mouse/keyboard automation via AI is disabled by the user. Ask "
                                                 "them to turn on %1 on Tessary's %2 page (%3 section). "
                                                 "Read-only tools (screenshots, find_ocr_text) still work.")
                                      .arg(mcptools::mcpPanelLabel("允许 AI 控制鼠标键盘"), page, mcptools::mcpPanelLabel("鼠键自动化"))));
        }
        // The grant ends in the very second it names: with armedUntil at 1000, second 999 passes
        // and second 1000 is refused. The default 0 is never armed, and "always allow" skips the
        // comparison.
        if (!gates.alwaysAllow && !(QDateTime::currentSecsSinceEpoch() < gates.armedUntil)) {
            return refused(refuse(QStringLiteral("not armed"),
                                  QStringLiteral("Automation is not armed. Ask the user to open Tessary's %1 page, "
                                                 "%2 section, and click %3 (a time-limited grant) or turn on %4 — "
                                                 "then retry; retrying before that is refused the same way. The "
                                                 "user can revoke the grant at any time on the same page.")
                                      .arg(page, mcptools::mcpPanelLabel("鼠键自动化"), mcptools::mcpPanelLabel("立即授权"),
                                           mcptools::mcpPanelLabel("始终允许（不限时）"))));
        }
        const PresenceChecks& checks = presence();
        // Asked for before the first question about user input, so that tracking is requested
        // before shouldYield relies on it.
        checks.ensureTracking();
        if (gates.yieldToUser && checks.shouldYield(gates.yieldWindowMs)) {
            const qint64 ms = checks.msSinceLastUserInput();
            // The rest of the window: with 2500 ms set and the last input 900 ms ago, the client
            // is told to wait 1600 ms. The same number goes into the text and into retry_after_ms,
            // where a program can read it.
            const qint64 retry = gates.yieldWindowMs - ms;
            QJsonObject refusal = refuse(
                QStringLiteral("yielded to user"),
                QStringLiteral("Yielded: the user is interacting with the screen right now (last "
                               "input %1 ms ago). Automation is paused so you don't fight them "
                               "for the mouse. STOP: do not re-send immediately — it will be "
                               "refused again. Wait ~%2 ms and retry. Read-only tools (screenshots, "
                               "find_ocr_text) still work — keep observing meanwhile. This "
                               "clears itself once the user stops; nothing to re-arm.")
                    .arg(ms)
                    .arg(retry));
            refusal.insert(QStringLiteral("retry_after_ms"), double(retry));
            return refused(refusal);
        }
        // Reached once the yield check has passed but before the focus check, so a call that is
        // then refused for secure focus has been noted too.
        checks.noteAutomationActivity();
        if (checks.isSecureContext()) {
            // Read once, right after the check it belongs to, so the audit row and the message
            // give the same reason.
            const QString reason = checks.lastSecureReason();
            return refused(refuse(
                QStringLiteral("secure focus: ") + reason,
                QStringLiteral("Automation rejected: a sensitive/system window currently has focus — %1. "
                               "Retrying alone will NOT clear this; the window has to go away first; only "
                               "the user can dismiss a password prompt or the lock screen. Poll "
                               "get_presence_state to see when input is free again instead of "
                               "blind-retrying. Read-only tools (screenshot_window / find_ocr_text) still "
                               "work meanwhile.")
                    .arg(reason)));
        }
    }

    // The arguments as the tool declares them, before it runs: a wrong type,
    // a missing or an out-of-range argument is named, and nothing is done.
    const mcptools::ArgumentCheck check = mcptools::checkArguments(spec.inputSchema, arguments);
    // The audit row of a rejected call holds the arguments as the client sent them. From here on
    // the overlay, the handler and the later audit row use check.arguments instead.
    if (!check.ok) {
        const QJsonObject error = mcptools::mcpError(
            QStringLiteral("Invalid arguments for %1: %2. Nothing was done; call it again with the arguments "
                           "its input schema declares.")
                .arg(toolName, check.problem));
        audit(source, toolName, arguments, summarizeForAudit(error), QStringLiteral("error"), error);
        done(error);
        return;
    }

    const ActionOverlayHooks& overlay = mcptools::actionOverlayHooks();
    // Done before the handler runs, so that the overlay of an earlier action is gone when the
    // screen is captured.
    if (spec.capturesScreen && overlay.hide)
        overlay.hide();
    // Remembers whether this call really put the overlay up. finishCall reports an outcome to the
    // overlay only then, so a call that showed nothing leaves it alone.
    bool overlayShown = false;
    if (spec.tier == ToolTier::Automation && overlay.show && gates.showOverlay) {
        const mcptools::ActionDescription d = mcptools::describeAction(toolName, check.arguments);
        if (d.show) {
            overlay.show(d.rect, d.point, d.title, d.detail);
            overlayShown = true;
        }
    }

    auto call = std::make_shared<Call>();
    call->source = source;
    call->peer = mcptools::currentPeer();
    call->toolName = toolName;
    call->arguments = check.arguments;
    call->spec = spec;
    call->overlayShown = overlayShown;
    call->control = std::move(control);
    // `done` is empty after this move. The lambda `refused` still refers to it, so nothing below
    // may refuse a call that way; answers now go through call->done.
    call->done = std::move(done);

    // Catches everything, because an exception leaving a pool thread would end the program. Each
    // message begins with fixed text, so a non-empty `thrown` is a sure sign of failure for
    // finishCall.
    auto run = [call](QJsonObject* result, QString* thrown) {
        try {
            *result = call->spec.handler(call->arguments);
        } catch (const std::exception& e) {
            *thrown = QStringLiteral("Internal exception: ") + QString::fromUtf8(e.what());
        } catch (...) {
            *thrown = QStringLiteral("Internal exception (unknown)");
        }
    };
    // Runs the handler on the calling thread, and `done` is called before dispatchAsync returns. A
    // handler that sleeps belongs in a tool marked `waits`, or it holds up this thread.
    if (!spec.waits) {
        QJsonObject result;
        QString thrown;
        run(&result, &thrown);
        finishCall(call, result, thrown);
        return;
    }

    // On a thread of its own; what it asks of the desktop comes back here.
    if (!call->control)
        call->control = std::make_shared<mcptools::CallControl>();
    // Registered before the thread starts, so that quitting finds the call even while it is queued
    // in the pool. If quitting has already begun, registering cancels it at once.
    mcptools::registerRunningCall(call->control);
    m_waiting << call->control;
    ++m_runningWaits;
    m_waitPool->start([this, call, run] {
        QJsonObject result;
        QString thrown;
        {
            // The peer scope comes first because CallerScope builds the caller's name from the
            // peer.
            const mcptools::PeerScope peer(call->peer);
            const mcptools::CallerScope caller(call->source);
            const mcptools::CallThreadScope scope(call->control);
            run(&result, &thrown);
        }
        // While the program quits, nothing is posted and `done` is not called. A dispatch waiting
        // in its loop notices the missing result when that loop ends and returns an error.
        if (mcptools::quitting())
            return;
        // Queued to the dispatcher's own thread, so the counters, the list, the audit row and
        // `done` are handled there. The result is captured by value because the worker's locals
        // are gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, call, result, thrown] {
                // The call is taken off the books before finishCall, so code that runs from `done`
                // and asks runningWaits no longer counts it.
                --m_runningWaits;
                m_waiting.removeOne(call->control);
                mcptools::unregisterRunningCall(call->control);
                finishCall(call, result, thrown);
            },
            Qt::QueuedConnection);
    });
}

McpToolDispatcher::Switch McpToolDispatcher::screenshotSwitch(QString* why)
{
    // Uses the same reading as the gates, so the answer agrees with what a screenshot call would
    // meet now. `why` may be null and is written only for Unreadable.
    const Gates gates = readGates();
    if (gates.allowScreenshot)
        return Switch::Open;
    if (gates.unreadable.isEmpty())
        return Switch::Closed;
    if (why)
        *why = gates.unreadable;
    return Switch::Unreadable;
}

int McpToolDispatcher::runningWaits() const
{
    return m_runningWaits;
}

void McpToolDispatcher::finishCall(const std::shared_ptr<Call>& call, QJsonObject result, const QString& thrown)
{
    // A waiting call arrives here from the event loop, without the scopes dispatchAsync had
    // opened. lastShotSlot below needs them to find the record of the right caller.
    const mcptools::PeerScope peer(call->peer);
    const mcptools::CallerScope caller(call->source);
    const QString& source = call->source;
    const QString& toolName = call->toolName;
    const QJsonObject& arguments = call->arguments;
    const bool overlayShown = call->overlayShown;
    const bool cancelled = call->control && call->control->isCancelled();
    // A handler that threw left no usable result, so this path skips the last-shot record and the
    // observer; the overlay, the audit row and the client still hear of the failure.
    if (!thrown.isEmpty()) {
        if (overlayShown && mcptools::actionOverlayHooks().finished)
            mcptools::actionOverlayHooks().finished(false, mcptools::actionFailedNote(true));
        const QJsonObject error = mcptools::mcpError(thrown);
        audit(source, toolName, arguments, summarizeForAudit(error), QStringLiteral("error"), error);
        call->done(error);
        return;
    }

    // The client has now seen a newer picture, so the record of its last screenshot no longer
    // describes what it is looking at. screenshot_window itself is exempt.
    if (toolName != QLatin1String("screenshot_window") && mcptools::hasImageItem(result))
        mcptools::lastShotSlot().valid = false;

    const bool isError = result.value(QStringLiteral("isError")).toBool();
    bool denied = false;
    // The handler's own mark, removed so that the client does not see it. When it is true it
    // settles the verdict; otherwise an error is still judged by looksLikeRefusal.
    if (result.contains(QStringLiteral("_denied"))) {
        denied = result.value(QStringLiteral("_denied")).toBool();
        result.remove(QStringLiteral("_denied"));
    }
    if (!denied)
        denied = isError && mcptools::looksLikeRefusal(result);

    if (overlayShown && mcptools::actionOverlayHooks().finished)
        mcptools::actionOverlayHooks().finished(!isError && !cancelled,
                                                isError || cancelled ? mcptools::actionFailedNote(false) : QString());

    // A call its client gave up on is no success, whatever it got to.
    const QString verdict = denied               ? QStringLiteral("denied")
                            : isError || cancelled ? QStringLiteral("error")
                                                   : QStringLiteral("auto");
    const QString summary = cancelled ? QStringLiteral("cancelled by the client · ") + summarizeForAudit(result)
                                      : summarizeForAudit(result);
    audit(source, toolName, arguments, summary, verdict, result);

    // Meant for the observer alone, so it is taken out before the result goes to the client.
    const QString acted = result.value(QStringLiteral("_actedElementName")).toString();
    result.remove(QStringLiteral("_actedElementName"));
    // The observer hears of refused and failed calls too, with the flag false, and always before
    // the client gets its answer.
    if (const CallObserver& observer = callObserver())
        observer(toolName, arguments, !denied && !isError && !cancelled, acted);
    call->done(result);
}

QString McpToolDispatcher::summarizeForAudit(const QJsonObject& result) const
{
    QStringList parts;
    for (const QJsonValue& v : result.value(QStringLiteral("content")).toArray()) {
        const QJsonObject item = v.toObject();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("text"))
            parts << item.value(QStringLiteral("text")).toString().left(kTextPartLimit).replace(
                QLatin1Char('\n'), QLatin1Char(' '));
        else if (type == QLatin1String("image"))
            parts << item.value(QStringLiteral("mimeType")).toString();
    }
    // Two texts of 150 characters each are first cut to 120, which makes 243 with the separator;
    // the joined line is then cut to 200 plus the ellipsis.
    const QString joined = cut(parts.join(QStringLiteral(" · ")), kSummaryLimit);
    return joined.isEmpty() ? QStringLiteral("ok") : joined;
}

void McpToolDispatcher::audit(const QString& source, const QString& tool,
                              const QJsonObject& arguments, const QString& resultSummary,
                              const QString& verdict, const QJsonObject& result)
{
    const ToolSpec* spec = find(tool);
    // Redaction comes before the cut, so the limit applies to the redacted text. A cut row is no
    // longer valid JSON and serves for reading only.
    const QString params = cut(
        QString::fromUtf8(
            QJsonDocument(redactedArguments(spec && spec->typesText, arguments)).toJson(QJsonDocument::Compact)),
        kParamsLimit);
    // What the user's clipboard, selection or window held stays out of the log.
    const QString summary = spec && spec->readsUserText &&
                                    result.contains(QStringLiteral("content")) &&
                                    !result.value(QStringLiteral("isError")).toBool()
                                ? sizeSummary(result)
                                : resultSummary;
    // The tool name is cut as well: for an unknown tool it is whatever the client sent, of any
    // length.
    StorageService::instance().insertMcpAudit(source, cut(tool, kParamsLimit), params, summary,
                                              verdict, auditThumbFrom(result));
}

QByteArray McpToolDispatcher::auditThumbFrom(const QJsonObject& result)
{
    // Checked first, so nothing is decoded while images are not to be kept.
    if (!keepAuditImages())
        return {};
    for (const QJsonValue& v : result.value(QStringLiteral("content")).toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("type")).toString() != QLatin1String("image"))
            continue;
        const QByteArray bytes =
            QByteArray::fromBase64(item.value(QStringLiteral("data")).toString().toLatin1());
        if (bytes.isEmpty())
            continue;
        QImage image = QImage::fromData(bytes);
        if (image.isNull())
            continue;
        // Only shrinks, and keeps the proportions: 1920 by 1080 becomes 240 by 135, while a 100 by
        // 80 image stays as it is.
        if (image.width() > kThumbSide || image.height() > kThumbSide)
            image = image.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    // Reached when no item holds an image that can be decoded; empty or damaged ones were passed
    // over in favour of the next.
    return {};
}

}  // namespace tessary
