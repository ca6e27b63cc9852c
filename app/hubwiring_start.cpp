// The Start page's figures and the window-capture picker.

#include "app/hubwiring.h"

#include "platform/hiddendesktopservice.h"
#include "workflow/workflowstore.h"
#include "capture/capturemanager.h"
#include "core/displayformats.h"
#include "core/filetypes.h"
#include "core/imagebounds.h"
#include "history/shotrecord.h"
#include "history/storageservice.h"
#include "mcp/setup/mcpsetup.h"
#include "pins/pinmanager.h"
#include "platform/automationarmer.h"
#include "platform/screencaptureservice.h"
#include "platform/winquery.h"
#include "ui/plaintext.h"
#include "ui/toastnotification.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWidgetAction>

namespace tessary {

namespace hubdetail {
// Fills the hub's Start page from the history, automation, MCP, sandbox, workflow and pin
// services, and runs the popup menu that captures a single window. A page refresh shows the cards
// with whatever thumbnails are cached, decodes the others on a thread pool, and runs again once
// they are stored. The picker lists the windows once, keeps that list in an object owned by the
// menu, and rebuilds the entries from it on each change of the filter text. The thumbnail list and
// the generation counter have no lock, so the worker hands its images back to the GUI thread
// instead of storing them itself.
PinManager* startPins();
}

namespace {

// With 30 matches, 24 are listed and a disabled last row reports the other 6.
constexpr int kMaxWindowEntries = 24;
// Applied to the title before the minimized mark is added and ampersands are doubled, so an
// entry's final text can be longer than this.
constexpr int kMaxEntryChars = 60;
constexpr int kToastMs = 3500;
const QSize kThumbBox(296, 222);

// Replacements for the platform calls, set through setWindowSource; while one is empty, its
// wrapper below goes to the real platform.
std::function<QList<winquery::WindowInfo>()> g_listWindows;
std::function<QPixmap(quint64)> g_captureWindow;

QList<winquery::WindowInfo> listWindows()
{
    return g_listWindows ? g_listWindows() : winquery::listWindowsIncludingMinimized();
}

QPixmap captureWindow(quint64 handle)
{
    return g_captureWindow ? g_captureWindow(handle)
                           : ScreenCaptureService::instance().captureWindow(handle, nullptr);
}

QString windowToastTitle() { return QObject::tr("Tessary · 窗口截图"); }

// What one picker needs while its menu is open; it goes with the menu.
class PickerState : public QObject {
public:
    // Passing the menu as QObject parent is what ties the lifetimes together and lets
    // rebuildWindowMenu find this object among the menu's children. In the initializer, the inner
    // "windows" is the parameter, not the member.
    PickerState(QMenu* menu, QList<winquery::WindowInfo> windows, QWidgetAction* filter,
                QAction* separator)
        : QObject(menu), windows(std::move(windows)), filterAction(filter), separator(separator)
    {
    }
    // The list as it was when the picker opened; filtering works on this copy and does not ask the
    // platform again.
    QList<winquery::WindowInfo> windows;
    // This action and the separator survive every rebuild; removing them would take away the field
    // the user is typing in.
    QWidgetAction* filterAction;
    QAction* separator;
};

// Runs when an entry is chosen, so the window may have changed or closed since it was listed.
// Without a capture manager the image is dropped silently.
void captureChosenWindow(quint64 handle, CaptureManager* capture)
{
    const QPixmap image = captureWindow(handle);
    if (image.isNull()) {
        // This desktop build cannot grab one window on its own.
        ToastNotification::notify(windowToastTitle(),
                                  QObject::tr("这个桌面平台不支持单独截取一个窗口 —— 请改用区域截图框选它"),
                                  kToastMs);
        return;
    }
    if (capture)
        capture->publishCapturedPixmap(image, QStringLiteral("window"));
}

// The page shows the six newest: a new shot adds one picture, so the others
// are kept decoded (by path, size and time of change) rather than read again
// on every refresh; a file that gave no picture is kept as such, so it is not
// read again either. Kept as images: a static QPixmap would outlive the
// application. GUI thread only.
struct Decoded {
    QString key;
    // A null image is a valid entry: it records that the file gave no picture.
    QImage thumb;
};

// Ordered by last use, newest first; keptThumb and keepRecentThumb maintain that order, and
// eviction takes from the end.
QList<Decoded>& recentThumbs()
{
    static QList<Decoded> sRecent;
    return sRecent;
}

// Builds "path|bytes|milliseconds", for example "/p/a.png|2048|1700000000000". A rewritten file
// normally gets a new key, so its old entry stops matching and ages out of the list.
QString thumbKey(const QString& source)
{
    const QFileInfo info(source);
    return source + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Not a pure lookup: a hit moves to the front, which protects it from eviction and which
// keepRecentThumb relies on. The pointer refers into the list, so use it before the list changes
// again.
const Decoded* keptThumb(const QString& key)
{
    QList<Decoded>& recent = recentThumbs();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (recent.at(i).key == key) {
            recent.move(i, 0);
            return &recent.first();
        }
    }
    return nullptr;
}

// Bumped by every refresh; decodes of an older one only fill the cache.
quint64 g_thumbGeneration = 0;

}  // namespace

namespace hubdetail {

// Passing empty functions brings back the platform's own listing and capture.
void setWindowSource(std::function<QList<winquery::WindowInfo>()> list, std::function<QPixmap(quint64)> capture)
{
    g_listWindows = std::move(list);
    g_captureWindow = std::move(capture);
}

CaptureManager* pickerCapture();

// Replaces all entries below the filter field with those matching the filter; an empty filter
// matches every titled window. Does nothing for a menu that has no PickerState.
void rebuildWindowMenu(QMenu* menu, const QString& filter)
{
    if (!menu)
        return;
    PickerState* state = nullptr;
    for (QObject* child : menu->children()) {
        if ((state = dynamic_cast<PickerState*>(child)))
            break;
    }
    if (!state)
        return;
    // actions() returns a list of its own, so removing from the menu inside the loop does not
    // disturb the iteration.
    for (QAction* action : menu->actions()) {
        if (action == state->filterAction || action == state->separator)
            continue;
        menu->removeAction(action);
        // removeAction only detaches. Without the deletion, old entries would pile up as children
        // of the menu with each keystroke.
        action->deleteLater();
    }

    QList<winquery::WindowInfo> matches;
    for (const winquery::WindowInfo& w : state->windows) {
        if (w.title.trimmed().isEmpty())
            continue;
        // Either the title or the process name may contain the filter text, in any letter case.
        if (!filter.isEmpty() && !w.title.contains(filter, Qt::CaseInsensitive) &&
            !w.process.contains(filter, Qt::CaseInsensitive))
            continue;
        matches << w;
    }
    int hidden = 0;
    if (matches.size() > kMaxWindowEntries) {
        // Must be counted before the list is cut: 30 matches give 30 - 24 = 6.
        hidden = int(matches.size()) - kMaxWindowEntries;
        matches = matches.mid(0, kMaxWindowEntries);
    }
    if (matches.isEmpty()) {
        QAction* none = menu->addAction(
            filter.isEmpty() ? QObject::tr("没有可截的窗口")
                             : QCoreApplication::translate("tessary", "没有标题或进程名包含「%1」的窗口").arg(filter));
        none->setEnabled(false);
    }
    CaptureManager* capture = pickerCapture();
    for (const winquery::WindowInfo& w : matches) {
        // The cut leaves no ellipsis; the tooltip below carries the full title.
        QString text = w.title.size() > kMaxEntryChars ? w.title.left(kMaxEntryChars) : w.title;
        if (w.minimized)
            text = QObject::tr("%1  （已最小化）").arg(text);
        // An ampersand in a title is a character, not a mnemonic.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = menu->addAction(text);
        const QString tip =
            w.process.isEmpty() ? w.title : QStringLiteral("%1 — %2").arg(w.title, w.process);
        entry->setToolTip(ui::plainToolTip(tip));
        entry->setData(w.hwnd);
        // Copied because w refers to an element of the local list, which is gone by the time the
        // entry is triggered.
        const quint64 handle = w.hwnd;
        QObject::connect(entry, &QAction::triggered, menu,
                         [handle, capture] { captureChosenWindow(handle, capture); });
    }
    if (hidden > 0) {
        menu->addSeparator();
        QAction* more = menu->addAction(
            QCoreApplication::translate("tessary", "还有 %n 个窗口未显示 —— 在上面输入关键词筛选", nullptr, hidden));
        more->setEnabled(false);
    }
}

}  // namespace hubdetail

// Opens the menu at the cursor and returns without waiting for a choice; the capture happens
// later, from the chosen entry's signal.
void showWindowCapturePicker(QWidget* parent)
{
    // Listed before the menu is built, so an empty result leaves no menu behind.
    QList<winquery::WindowInfo> windows = listWindows();
    if (windows.isEmpty()) {
        ToastNotification::notify(windowToastTitle(), QObject::tr("没有找到可截的窗口"), kToastMs);
        return;
    }
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("HubWindowPicker"));
    // Nobody keeps a pointer to the menu: closing it deletes it, along with the field, the actions
    // and the PickerState.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // QMenu does not show its actions' tooltips unless told to.
    menu->setToolTipsVisible(true);
    if (parent)
        menu->setStyleSheet(ControlCenter::hubStyleSheet());

    auto* field = new QLineEdit(menu);
    field->setObjectName(QStringLiteral("HubWindowPickerFilter"));
    field->setPlaceholderText(QObject::tr("按窗口标题 / 程序名筛选…"));
    field->setClearButtonEnabled(true);
    field->setMinimumWidth(320);
    auto* filterAction = new QWidgetAction(menu);
    filterAction->setDefaultWidget(field);
    menu->addAction(filterAction);
    QAction* separator = menu->addSeparator();
    // Not leaked: the menu owns it. It has to exist before the first rebuild, which would
    // otherwise return without adding entries.
    new PickerState(menu, std::move(windows), filterAction, separator);

    QObject::connect(field, &QLineEdit::textChanged, menu,
                     [menu](const QString& text) { hubdetail::rebuildWindowMenu(menu, text.trimmed()); });
    // The first fill is done by hand, since textChanged has not fired yet.
    hubdetail::rebuildWindowMenu(menu, QString());
    menu->popup(QCursor::pos());
    // Given after the popup is up, so that typing filters at once.
    field->setFocus(Qt::PopupFocusReason);
}

namespace hubtext {

// Divisions round down: 59 gives "just now", 3599 gives 59 minutes, 7200 gives 2 hours, 172800
// gives 2 days. A negative age, from a shot dated in the future, also reads "just now".
QString age(qint64 seconds)
{
    if (seconds < 60)
        return QObject::tr("刚刚");
    if (seconds < 3600)
        return QObject::tr("%1 分钟前").arg(seconds / 60);
    if (seconds < 86400)
        return QObject::tr("%1 小时前").arg(seconds / 3600);
    return QObject::tr("%n 天前", nullptr, int(seconds / 86400));
}

// Builds one card without decoding anything: an uncached thumbnail stays empty for
// refreshStartPage to fetch. A card has one tag, and the order of the tests decides it: AI, then
// recording, then favorite, so a pinned recording shows as a recording.
ControlCenter::RecentItem recentItem(const ShotRecord& shot, const QDateTime& now)
{
    ControlCenter::RecentItem item;
    item.path = shot.path;
    item.name = QFileInfo(shot.path).fileName();
    if (item.name.isEmpty())
        item.name = shot.filename;
    item.time = age(shot.createdAt.secsTo(now));
    if (shot.category == QLatin1String("ai") || shot.filename.startsWith(QLatin1String("Tessary_AI_")) ||
        item.name.startsWith(QLatin1String("Tessary_AI_"))) {
        item.tag = QStringLiteral("AI");
        item.tagKind = ControlCenter::TagKind::Ai;
    } else if (shot.category == QLatin1String("recording")) {
        // The tag names the format when there is one: "clip.mp4" gives "MP4".
        const QString suffix = QFileInfo(shot.path).suffix();
        item.tag = suffix.isEmpty() ? QObject::tr("录屏") : suffix.toUpper();
        item.tagKind = ControlCenter::TagKind::Recording;
    } else if (shot.pinned) {
        item.tag = QObject::tr("已收藏");
        item.tagKind = ControlCenter::TagKind::Favorite;
    }
    if (const Decoded* kept = keptThumb(thumbKey(recentThumbSource(shot))))
        item.thumb = QPixmap::fromImage(kept->thumb);
    return item;
}

// Prefers the saved file and falls back to the history's internal copy when the path is empty, is
// a video, or no longer exists.
QString recentThumbSource(const ShotRecord& shot)
{
    QString source = shot.path;
    if (source.isEmpty() || isVideoFile(source) || !QFileInfo::exists(source))
        source = StorageService::internalCopyPath(shot.filename);
    return source;
}

// Called on a pool thread, hence QImage and not QPixmap. An empty source gives a null image, which
// is then cached like a failed decode.
QImage decodeRecentThumb(const QString& source)
{
    // Expanding asks for a picture that covers the box instead of fitting inside it: 1920x1080
    // against 296x222 works out at about 395x222.
    return source.isEmpty() ? QImage() : readPreview(source, kThumbBox, Qt::KeepAspectRatioByExpanding);
}

// Call on the GUI thread, as it changes the shared list and goes through QPixmap.
void keepRecentThumb(const QString& source, const QImage& thumb)
{
    QList<Decoded>& recent = recentThumbs();
    const QString key = thumbKey(source);
    // A hit has just been moved to the front, so removeFirst drops exactly the old entry and the
    // key never appears twice.
    if (keptThumb(key))
        recent.removeFirst();
    // In the pixmaps' own format: a pixmap made from it then shares its
    // pixels instead of holding a converted copy of its own.
    recent.prepend({key, thumb.isNull() ? QImage() : QPixmap::fromImage(thumb).toImage()});
    // Must not go below the six cards of the page. With fewer slots, each refresh would find some
    // thumbnail missing, decode it and trigger another refresh without end.
    while (recent.size() > 8)
        recent.removeLast();
}

}  // namespace hubtext

// Safe to repeat, and it calls itself once more after new thumbnails arrive. That second pass
// normally finds every key in the cache, failed decodes included, and so starts no further work.
void refreshStartPage()
{
    ControlCenter* hub = main::hubGuard;
    if (!hub)
        return;
    StorageService& store = StorageService::instance();

    const int n = store.totalCount();
    hub->setNavBadge(ControlCenter::Page::History, n > 0 ? QString::number(n) : QString());
    hub->setLibrarySummary(
        n > 0 ? QObject::tr("%n 张 · %1", nullptr, n).arg(bytesize::forDisplay(store.totalSizeBytes())) : QString());

    HistoryFilter filter;
    // Tied to the cache size in keepRecentThumb, which has to hold at least this many.
    filter.limit = 6;
    // Read once, so all the cards' ages are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    QList<ControlCenter::RecentItem> items;
    QStringList missing;
    for (const ShotRecord& shot : store.listShots(filter)) {
        items << hubtext::recentItem(shot, now);
        const QString source = hubtext::recentThumbSource(shot);
        if (!keptThumb(thumbKey(source)))
            missing << source;
    }
    hub->setRecentItems(items);
    // Raised even when nothing is missing, so that a decode still running for an earlier refresh
    // does not refresh the page again.
    const quint64 generation = ++g_thumbGeneration;
    if (!missing.isEmpty()) {
        // The cards show at once; their pictures follow as they are decoded.
        using Decodes = QList<QPair<QString, QImage>>;
        // Owned by the hub, which is also the context of the connection: if the hub is destroyed
        // first, the handler does not run.
        auto* watcher = new QFutureWatcher<Decodes>(hub);
        QObject::connect(watcher, &QFutureWatcher<Decodes>::finished, hub, [watcher, generation] {
            // Deferred, because the watcher is still emitting its signal and its result is read
            // just below.
            watcher->deleteLater();
            for (const auto& [source, thumb] : watcher->result())
                hubtext::keepRecentThumb(source, thumb);
            if (generation == g_thumbGeneration)
                refreshStartPage();
        });
        // Off the GUI thread: a stored file that became a FIFO or a huge
        // picture never holds the hub's opening.
        watcher->setFuture(QtConcurrent::run(previewPool(), [missing] {
            // Works on its own copy of the source list and touches no shared cache; the results
            // are stored by the finished handler.
            Decodes decoded;
            for (const QString& source : missing)
                decoded.append({source, hubtext::decodeRecentThumb(source)});
            return decoded;
        }));
    }

    AutomationArmer& armer = AutomationArmer::instance();
    hub->setAutomationState(armer.isArmed(), armer.remainingSecs());

    QStringList connected;
    for (const mcpsetup::McpClient& client : mcpsetup::knownClients()) {
        // Tested anew on each refresh, so the summary follows changes to a client's configuration.
        if (mcpsetup::checkIntegration(client.configPath, client.format).status ==
            mcpsetup::IntegrationStatus::Installed)
            connected << client.displayName;
    }
    if (!connected.isEmpty())
        hub->setMcpSummary(true, connected.join(QStringLiteral(" · ")));
    else
        hub->setMcpSummary(false, QObject::tr("还没有客户端接入 —— 点右上角「MCP 接入 →」一键写入"));

    HiddenDesktopService& hidden = HiddenDesktopService::instance();
    const bool running = hidden.isRunning();
    // Tested before the running state, so an unsupported platform shows its own text in either
    // case.
    if (!hidden.isSupported())
        hub->setSandboxState(false, QObject::tr("隔离桌面 · 仅 Windows 可用 —— 这里 AI 借你的光标操作"));
    else
        hub->setSandboxState(running, running ? QObject::tr("AI 正在独立桌面上操作，不碰你的键鼠")
                                              : QObject::tr("未运行 —— AI 可在独立桌面操作，完全不碰你的键鼠"));

    const int workflows = WorkflowStore::instance().count();
    hub->setWorkflowSummary(workflows, workflows < 1 ? QObject::tr("还没有录过 —— 在操作流页录第一条")
                                                     : QObject::tr("录一遍，以后一键重放"));

    PinManager* pins = hubdetail::startPins();
    // Without a pin manager both counts are 0, which leaves the badge empty and the summary at its
    // default.
    const int p = pins ? pins->pinCount() : 0;
    hub->setNavBadge(ControlCenter::Page::Pins, p > 0 ? QString::number(p) : QString());
    // On the desktop are the pins shown; the hidden ones are counted apart,
    // as the pins page counts them.
    const int shown = pins ? pins->visibleCount() : 0;
    // With 5 pins of which 3 are visible, 2 are hidden and the summary names both numbers.
    const int hiddenPins = p - shown;
    QString summary = QObject::tr("桌面上没有钉图");
    if (shown > 0 && hiddenPins > 0)
        summary = QObject::tr("%n 个钉图在桌面上", nullptr, shown) + QObject::tr(" · %n 个已隐藏", nullptr, hiddenPins);
    else if (shown > 0)
        summary = QObject::tr("%n 个钉图在桌面上", nullptr, shown);
    else if (hiddenPins > 0)
        summary = QObject::tr("%n 个钉图都已隐藏", nullptr, hiddenPins);
    hub->setPinSummary(summary);
}

}  // namespace tessary
