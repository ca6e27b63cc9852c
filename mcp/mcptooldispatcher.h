#pragma once

// The one registry of MCP tools and the one road every tool call takes,
// whoever makes it (external MCP clients through the bridge, the in-app AI
// chat, the workflow player): find the declaration, apply the user's gates
// from "config.ini", run the handler with its exceptions caught, give the
// call a verdict and one audit row in the history database, and tell the
// workflow recorder.
//
// Tools reach services that only the tray program has (background desktop,
// OCR, action overlay, recording) through hook records that tray start-up
// fills; the headless server leaves them empty, and tools then report the
// facility unavailable.

#include "core/singleton.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QThreadPool;

namespace tessary {

namespace mcptools {
class CallControl;
}

// How far a tool reaches: 0 reads, 1 changes data, 2 drives mouse and
// keyboard (gated as automation).
enum class ToolTier : qint32 { ReadOnly = 0, ChangesData = 1, Automation = 2 };

// One tool declaration, with everything the registry, the gates, the audit
// and the roads into the registry need to know of the tool.
struct ToolSpec {
    QString name;
    QString description;
    QJsonObject inputSchema;
    ToolTier tier = ToolTier::ReadOnly;
    std::function<QJsonObject(const QJsonObject&)> handler;
    bool capturesScreen = false;
    bool recordsScreen = false;
    // The handler runs on a thread of its own, asking the desktop and the
    // stores through the GUI thread (mcpcall.h), so nothing else waits
    // behind it: it polls and sleeps (a wait for a window or a change), or
    // reads and encodes pictures that may be large.
    bool waits = false;
    // A successful result is the user's own content (clipboard, window
    // text): the audit keeps its size, never its text.
    bool readsUserText = false;
    // "text" and "value" are what gets typed or put on the clipboard: the
    // audit keeps their length only.
    bool typesText = false;
    // It removes the user's data: under the delete switch.
    bool deletes = false;
    // The pictures it returns are new ones, saved as AI shots; false for a
    // tool whose pictures are shots that already exist.
    bool producesImages = true;
    // Whether the tool can work on this desktop (empty: always). One that
    // cannot is left out of every catalogue and, called by name anyway,
    // answers `unavailableText` before any gate.
    std::function<bool()> available;
    QString unavailableText;
};

class McpToolDispatcher : public QObject, public Singleton<McpToolDispatcher> {
    Q_OBJECT
public:
    struct BgWindow {
        quint64 hwnd = 0;
        QString title;
        QRect rect;  // physical pixels of the background desktop
        quint64 pid = 0;
    };
    struct BgElement {
        QString id;
        QString name;
        QString controlType;
        QStringList patterns;
        bool enabled = false;
    };
    struct OcrTextBox {
        QString text;
        QRect rect;  // logical pixels of the image handed to the hook
    };

    struct BackgroundHooks {
        std::function<bool()> isSupported;
        std::function<bool()> isRunning;
        std::function<bool(QString* error)> start;
        std::function<void()> stop;
        std::function<quint64(const QString& program, const QStringList& arguments, QString* error)>
            launchApp;
        std::function<QList<BgWindow>()> listWindows;
        std::function<QImage(quint64 hwnd, QString* error)> captureWindow;
        std::function<QList<BgElement>(quint64 hwnd, int maxCount, QString* error)> listElements;
        std::function<bool(const QString& id, QString* actionUsed, QString* error)> invokeElement;
        std::function<bool(const QString& id, const QString& value, QString* error)> setElementValue;
        std::function<bool(quint64 hwnd, int x, int y, int button, bool doubleClick, QString* error)>
            clickPoint;
        std::function<bool(quint64 hwnd, int x, int y, int steps, bool horizontal, QString* error)>
            scrollPoint;
        std::function<bool(quint64 hwnd, const QString& key, bool ctrl, bool shift, bool alt,
                           int repeat, QString* error)>
            pressKey;
        std::function<bool(quint64 hwnd, const QString& text, QString* error)> typeText;
    };

    struct ActionOverlayHooks {
        std::function<void(const QRect& target, const QPoint& point, const QString& title,
                           const QString& detail)>
            show;
        std::function<void(bool ok, const QString& note)> finished;
        std::function<void()> hide;
        std::function<void(bool on)> setYielding;
    };

    struct RecordingHooks {
        std::function<bool(int* elapsedMs, int* frames, bool* paused, bool* startedByMcp)> status;
        std::function<bool(const QRect& region, bool mp4, int maxSeconds, QString* error)> start;
        std::function<bool(int timeoutMs, QString* path, qint64* bytes, int* durationMs,
                           qint64* shotId, QString* error)>
            stop;
    };

    using OcrHook = std::function<bool(const QPixmap& image, QList<OcrTextBox>* boxes,
                                       QString* error, int timeoutMs)>;

    // What the yield and sensitive-focus gates and get_presence_state ask.
    // Empty fields ask the user-presence service and the automation layer;
    // tests install doubles.
    struct PresenceChecks {
        std::function<void()> ensureTracking;
        std::function<bool(int windowMs)> shouldYield;
        std::function<qint64()> msSinceLastUserInput;
        std::function<void()> noteAutomationActivity;
        std::function<bool()> isSecureContext;
        std::function<QString()> lastSecureReason;
    };

    McpToolDispatcher();
    ~McpToolDispatcher() override;

    // The same name again replaces the declaration in place.
    void registerTool(ToolSpec spec);
    // Every tool family once per process (as installed by setToolFamilies),
    // then get_presence_state.
    void registerBuiltinTools();
    // The families registerBuiltinTools registers, in catalogue order. They
    // live above this library; start-up installs them before the first
    // registerBuiltinTools, so no link runs upward.
    using ToolFamily = void (*)(McpToolDispatcher& dispatcher);
    static void setToolFamilies(const QList<ToolFamily>& families);
    bool hasTool(const QString& name) const;
    // The declaration of a tool, null when there is none. Valid until the
    // next registerTool.
    const ToolSpec* spec(const QString& name) const;
    // Whether the tool can work here (registered and available).
    bool isAvailable(const QString& name) const;

    // The tools that can work on this desktop, in registration order: MCP
    // (with annotations from the tier), Anthropic and OpenAI shapes.
    QJsonArray toolsList() const;
    QJsonArray toolsListForClaude() const;
    QJsonArray toolsListForOpenAi() const;
    // Every registered name, the unavailable ones too.
    QStringList toolNames() const;

    bool pinShotConnected() const;
    QJsonObject errorResult(const QString& text) const;

    // A second reader of "config.ini", parsed again whenever the file
    // changed, so each call sees what was last written. It never writes.
    static bool readConfigBool(const char* key, bool defaultValue);
    static int readConfigInt(const char* key, int defaultValue);
    static qint64 readConfigLongLong(const char* key, qint64 defaultValue);
    // The stored value (invalid when absent), and whether the file could be
    // read and parsed at the last synchronisation; the gates use both to
    // fail closed.
    static QVariant readConfigValue(const char* key);
    static bool configFileTrustworthy();
    // A key's default as the settings table gives it (the gate keys are
    // rows of it), in its file form.
    static QString configDefault(const char* key);
    // The yield window in force, 300..600000 ms.
    static int yieldWindowMs();
    // The screenshot switch as the gates read it; for Unreadable (closed,
    // since the settings cannot be trusted) `why` gets the reason.
    enum class Switch { Open, Closed, Unreadable };
    static Switch screenshotSwitch(QString* why = nullptr);

    // The whole call; for a tool that waits, the GUI thread goes on in a
    // local loop meanwhile.
    QJsonObject dispatch(const QString& source, const QString& toolName,
                         const QJsonObject& arguments);
    // The same call with its result handed to `done` on the GUI thread: at
    // once, or for a tool that waits once its thread is done. `control`
    // (may be null) lets the caller cancel such a wait; the result of a
    // cancelled call still comes, audited as cancelled.
    using Done = std::function<void(const QJsonObject& result)>;
    void dispatchAsync(const QString& source, const QString& toolName, const QJsonObject& arguments,
                       std::shared_ptr<mcptools::CallControl> control, Done done);
    // Calls of tools that wait, still running.
    int runningWaits() const;
    void audit(const QString& source, const QString& tool, const QJsonObject& arguments,
               const QString& resultSummary, const QString& verdict, const QJsonObject& result);
    QString summarizeForAudit(const QJsonObject& result) const;
    static QByteArray auditThumbFrom(const QJsonObject& result);

    static void setBackgroundHooks(BackgroundHooks hooks);
    static void setOcrHook(OcrHook hook);
    static void setActionOverlayHooks(ActionOverlayHooks hooks);
    static void setRecordingHooks(RecordingHooks hooks);
    static void setPresenceChecks(PresenceChecks checks);

    // Told after every handled call, with ok false for an error or a refusal
    // and the acted element's name taken from the result. The workflow
    // recorder lives above this library, so start-up installs it here.
    using CallObserver = std::function<void(const QString& tool, const QJsonObject& arguments, bool ok,
                                            const QString& actedElementName)>;
    static void setCallObserver(CallObserver observer);

Q_SIGNALS:
    void pinShotRequested(qint64 sourceShotId, QPixmap pixmap);

private:
    const ToolSpec* find(const QString& name) const;
    static bool listed(const ToolSpec& spec);
    // The presence checks in force: the installed ones, the real services
    // for every field left empty.
    static const PresenceChecks& presence();

    struct Call;
    void finishCall(const std::shared_ptr<Call>& call, QJsonObject result, const QString& thrown);

    QList<ToolSpec> m_tools;
    bool m_builtinsRegistered = false;
    QThreadPool* m_waitPool = nullptr;
    int m_runningWaits = 0;
    // The waiting calls of this dispatcher, GUI thread only.
    QList<std::shared_ptr<mcptools::CallControl>> m_waiting;
};

namespace mcptools {

McpToolDispatcher::BackgroundHooks& backgroundHooks();
McpToolDispatcher::OcrHook& ocrHook();
McpToolDispatcher::ActionOverlayHooks& actionOverlayHooks();
McpToolDispatcher::RecordingHooks& recordingHooks();

}  // namespace mcptools

}  // namespace tessary
