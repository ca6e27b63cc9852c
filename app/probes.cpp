#include "app/probes.h"

#include "app/startupoptions.h"
#include "ai/ui/aichatdialog.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "mcp/setup/mcppanel.h"
#include "history/historypanel.h"
#include "history/storageservice.h"
#include "platform/sandboxpanel.h"
#include "workflow/workflowpanel.h"
#include "ui/banner.h"
#include "ui/palette.h"
#include "ui/pill.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace tessary::probes {

namespace {

const QStringList kThemes = {QStringLiteral("dark"), QStringLiteral("light")};

// Lets layouts, styles and queued work settle.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget* widget, const QString& path)
{
    widget->grab().save(path, "PNG");
}

// Keeps hover states out of a rendering: no mouse events, and a corner of
// the screen's free area that the cursor is not over.
void moveClearOfCursor(QWidget* window)
{
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize size = window->size();
    const int right = qMax(area.left(), area.right() - size.width());
    const int bottom = size.height() > area.height() ? area.top() : qMax(area.top(), area.bottom() - size.height());
    const QPoint cursor = QCursor::pos();
    const QPoint corners[] = {area.topLeft(), QPoint(right, area.top()), QPoint(area.left(), bottom),
                              QPoint(right, bottom)};
    for (const QPoint& at : corners) {
        window->move(at);
        if (!QRect(at, size).contains(cursor))
            return;
    }
    qCWarning(txCore, "dump: no corner clears the cursor (window %dx%d) -- relying on "
                      "WA_TransparentForMouseEvents to keep hover off",
              size.width(), size.height());
}

}  // namespace

int dumpSofts(const QString& folder)
{
    QDir().mkpath(folder);
    ConfigManager& config = ConfigManager::instance();
    const QString remembered = config.theme();

    auto host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("SoftProbeHost"));
    host->setAutoFillBackground(true);
    auto fill = [w = host.get()] {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, ui::c(ui::Role::SurfaceBase));
        w->setPalette(p);
    };
    fill();
    ui::subscribeTheme(host.get(), fill);

    auto* column = new QVBoxLayout(host.get());
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    const struct {
        const char* name;
        ui::Banner::Kind kind;
        ui::Tone tone;
    } rows[] = {
        {"Success", ui::Banner::Kind::Success, ui::Tone::Success},
        {"Warning", ui::Banner::Kind::Warning, ui::Tone::Warning},
        {"Danger", ui::Banner::Kind::Danger, ui::Tone::Danger},
        {"Info", ui::Banner::Kind::Info, ui::Tone::Info},
    };
    for (const auto& r : rows) {
        const QString name = QLatin1String(r.name);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        auto* banner = new ui::Banner(r.kind);
        banner->setTitle(name);
        banner->setText(QStringLiteral("background = --tv-%1-soft (light: opaque / dark: .14 overlay)")
                            .arg(name.toLower()));
        line->addWidget(banner, 1);
        line->addWidget(new ui::Badge(name, r.tone));
        line->addWidget(new ui::Pill(name, r.tone));
        column->addLayout(line);
    }
    host->resize(760, 368);
    host->show();
    wait(500);
    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        wait(500);
        save(host.get(), QStringLiteral("%1/softs_%2.png").arg(folder, theme));
    }
    host->hide();
    host.reset();
    config.setTheme(remembered);
    return 0;
}

int dumpHistList(const QString& folder)
{
    QDir().mkpath(folder);
    ConfigManager& config = ConfigManager::instance();
    const QString remembered = config.theme();
    StorageService::instance().initialize();

    auto panel = std::make_unique<HistoryPanel>();
    panel->resize(1200, 760);
    moveClearOfCursor(panel.get());
    panel->show();
    wait(1800);
    QPushButton* listButton = nullptr;
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
        if (b->accessibleDescription() == QLatin1String("history-view-list"))
            listButton = b;
    }
    if (!listButton) {
        qCWarning(txCore, "dump-histlist: cannot find the list-view button");
        return 1;
    }
    listButton->click();
    wait(700);
    auto* table = panel->findChild<QTreeWidget*>(QStringLiteral("HistoryTable"));
    const int rows = table ? table->topLevelItemCount() : -1;
    if (!table || !table->isVisible() || rows < 1) {
        qCWarning(txCore, "dump-histlist: table not shown or empty (rows=%d)", rows);
        return 1;
    }
    qCInfo(txCore, "dump-histlist: rows=%d", rows);
    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        wait(1200);
        save(panel.get(), QStringLiteral("%1/histlist_%2.png").arg(folder, theme));
    }
    panel->hide();
    panel.reset();
    config.setTheme(remembered);
    return 0;
}

// The workflows page (embedded) and the background-desktop page.
int dumpHubPanels(const QString& folder)
{
    QDir().mkpath(folder);
    ConfigManager& config = ConfigManager::instance();
    const QString remembered = config.theme();
    auto workflow = std::make_unique<WorkflowPanel>();
    workflow->setEmbedded(true);
    workflow->resize(980, 600);
    moveClearOfCursor(workflow.get());
    workflow->show();
    auto sandbox = std::make_unique<SandboxPanel>();
    sandbox->resize(980, 700);
    moveClearOfCursor(sandbox.get());
    sandbox->show();
    wait(600);
    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        wait(600);
        save(workflow.get(), QStringLiteral("%1/workflow_%2.png").arg(folder, theme));
        save(sandbox.get(), QStringLiteral("%1/sandbox_%2.png").arg(folder, theme));
    }
    config.setTheme(remembered);
    return 0;
}

// The MCP page in both themes, tall enough to show every card at once.
int dumpMcpPin(const QString& folder)
{
    QDir().mkpath(folder);
    ConfigManager& config = ConfigManager::instance();
    const QString remembered = config.theme();
    auto page = std::make_unique<McpPanel>();
    page->resize(1180, 2300);
    page->show();
    wait(800);
    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        wait(600);
        save(page.get(), QStringLiteral("%1/mcppin_page_%2.png").arg(folder, theme));
    }
    page->hide();
    page.reset();
    config.setTheme(remembered);
    return 0;
}

// The history page, then the chat window with an empty conversation, in
// both themes.
int dumpAiChat(const QString& folder)
{
    QDir().mkpath(folder);
    ConfigManager& config = ConfigManager::instance();
    const QString remembered = config.theme();
    StorageService::instance().initialize();

    auto* history = new HistoryPanel;
    history->resize(1200, 700);
    moveClearOfCursor(history);
    history->show();
    wait(1500);
    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        wait(1200);
        save(history, QStringLiteral("%1/history_%2.png").arg(folder, theme));
    }
    history->hide();
    history->deleteLater();

    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        auto chat = std::make_unique<AiChatDialog>();
        chat->openEmpty();
        chat->setMinimumSize(0, 0);
        chat->resize(980, 660);
        moveClearOfCursor(chat.get());
        chat->show();
        wait(500);
        save(chat.get(), QStringLiteral("%1/aichat_%2.png").arg(folder, theme));
        chat->hide();
    }
    config.setTheme(remembered);
    return 0;
}

int runSelected(const StartupOptions& o)
{
    // The probes of panels that this build does not have yet answer 1.
    const struct {
        const QString& folder;
        const char* option;
        int (*run)(const QString&);
    } table[] = {
        {o.dumpHubPanels, "--dump-hubpanels", &dumpHubPanels},
        {o.dumpSofts, "--dump-softs", &dumpSofts},
        {o.dumpMcpPin, "--dump-mcppin", &dumpMcpPin},
        {o.dumpHistList, "--dump-histlist", &dumpHistList},
        {o.dumpAiSet, "--dump-aiset", nullptr},
        {o.dumpAiChat, "--dump-aichat", &dumpAiChat},
    };
    for (const auto& entry : table) {
        if (entry.folder.isEmpty())
            continue;
        if (!entry.run) {
            qCWarning(txCore) << "dump:" << entry.option << "renders panels this build does not have yet";
            return 1;
        }
        return entry.run(entry.folder);
    }
    return -1;
}

}  // namespace tessary::probes
