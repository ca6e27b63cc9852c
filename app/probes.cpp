#include "app/probes.h"

#include "app/startupoptions.h"
#include "ai/ui/aichatdialog.h"
#include "ai/ui/aiimportdialog.h"
#include "ai/ui/aiservicedialog.h"
#include "ai/aispec.h"
#include "ai/verifier.h"
#include "settings/settingspanel.h"
#include "core/configmanager.h"
#include "core/logging.h"
#include "mcp/setup/mcppanel.h"
#include "history/historypanel.h"
#include "history/storageservice.h"
#include "platform/sandboxpanel.h"
#include "workflow/workflowpanel.h"
#include "ui/banner.h"
#include "ui/controlid.h"
#include "ui/palette.h"
#include "ui/pill.h"

#include <QCursor>
#include <QDir>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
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
#include <optional>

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

// Every child of root with that object name, numbered in the order found:
// pattern has the number as %2 and the theme as %3.
void saveEach(QWidget* root, const QString& objectName, const QString& pattern, const QString& theme)
{
    int i = 0;
    for (QWidget* w : root->findChildren<QWidget*>(objectName))
        save(w, pattern.arg(i++).arg(theme));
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
    host->setFixedSize(760, 368);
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
    panel->setFixedSize(1200, 760);
    moveClearOfCursor(panel.get());
    panel->show();
    wait(1800);
    QPushButton* listButton = nullptr;
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
        if (ui::controlId(b) == QLatin1String("history-view-list"))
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
    workflow->setFixedSize(980, 600);
    workflow->show();
    auto sandbox = std::make_unique<SandboxPanel>();
    sandbox->setFixedSize(980, 700);
    sandbox->show();
    wait(600);
    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        wait(600);
        save(workflow.get(), QStringLiteral("%1/workflow_%2.png").arg(folder, theme));
        save(sandbox.get(), QStringLiteral("%1/sandbox_%2.png").arg(folder, theme));
    }
    workflow->hide();
    sandbox->hide();
    workflow.reset();
    sandbox.reset();
    config.setTheme(remembered);
    return 0;
}

// The MCP page, then the settings page at its pins tab.
int dumpMcpPin(const QString& folder)
{
    QDir().mkpath(folder);
    ConfigManager& config = ConfigManager::instance();
    const QString remembered = config.theme();
    auto mcp = std::make_unique<McpPanel>();
    mcp->setFixedSize(1000, 900);
    moveClearOfCursor(mcp.get());
    mcp->show();
    auto settings = std::make_unique<SettingsPanel>();
    settings->showTab(SettingsPanel::TabPin);
    settings->setFixedSize(1000, 760);
    moveClearOfCursor(settings.get());
    settings->show();
    wait(900);
    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        wait(900);
        save(mcp.get(), QStringLiteral("%1/mcp_%2.png").arg(folder, theme));
        save(settings.get(), QStringLiteral("%1/setpin_%2.png").arg(folder, theme));
    }
    mcp->hide();
    settings->hide();
    mcp.reset();
    settings.reset();
    config.setTheme(remembered);
    return 0;
}

// The history page; then per theme the chat window with an empty
// conversation and every tab of the settings page, each built anew.
int dumpAiChat(const QString& folder)
{
    QDir().mkpath(folder);
    ConfigManager& config = ConfigManager::instance();
    const QString remembered = config.theme();
    StorageService::instance().initialize();

    auto* history = new HistoryPanel;
    history->setFixedSize(1200, 700);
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
        chat->setFixedSize(980, 660);
        chat->show();
        wait(500);
        save(chat.get(), QStringLiteral("%1/aichat_%2.png").arg(folder, theme));
        chat->hide();
        chat.reset();

        auto* settings = new SettingsPanel;
        settings->setFixedSize(980, 720);
        settings->show();
        wait(400);
        for (const SettingsPanel::TabSpec& spec : SettingsPanel::tabSpecs()) {
            settings->showTab(spec.id);
            wait(180);
            save(settings, QStringLiteral("%1/settings_%2_%3.png").arg(folder, theme, QLatin1String(spec.key)));
        }
        settings->hide();
        settings->deleteLater();
    }
    config.setTheme(remembered);
    return 0;
}

// The settings page at its AI tab, the chat window with its demonstration
// exchange, a service editor showing a failed model-list fetch and the
// import dialog with a three-profile bundle, in both themes.
int dumpAiSet(const QString& folder)
{
    QDir().mkpath(folder);
    ConfigManager& config = ConfigManager::instance();
    const QString remembered = config.theme();

    auto settings = std::make_unique<SettingsPanel>();
    settings->showTab(SettingsPanel::TabAI);
    settings->setFixedSize(1000, 1180);
    moveClearOfCursor(settings.get());
    settings->show();

    auto chat = std::make_unique<AiChatDialog>();
    chat->openEmpty();
    chat->buildProbeStateForDump();
    chat->setFixedSize(980, 700);
    moveClearOfCursor(chat.get());
    chat->show();

    AiProfile profile;
    profile.name = QStringLiteral("公司网关");
    profile.preset = aiprofile::kCustomPresetKey;
    profile.provider = QStringLiteral("custom");
    profile.endpoint = QStringLiteral("https://gateway.example.com");
    profile.model = QStringLiteral("gpt-5.1");
    auto service = std::make_unique<aiaccess::AiServiceDialog>(profile, QString(), false);
    aiprofile::VerifyResult failed;
    failed.error.code = aiprofile::VerifyError::Code::NotFound;
    failed.error.requestedUrl = profile.endpoint + QStringLiteral("/models");
    failed.error.suggestedUrl = profile.endpoint + QStringLiteral("/v1");
    service->presentFetch(failed);
    moveClearOfCursor(service.get());
    service->show();

    auto import = std::make_unique<aiaccess::AiImportDialog>();
    const QJsonArray profiles{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("团队账号")}, {QStringLiteral("authType"), QStringLiteral("oauth")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Anthropic 工作")},
                    {QStringLiteral("provider"), QStringLiteral("anthropic")},
                    {QStringLiteral("apiKey"), QStringLiteral("sk-ant-demo-0000")},
                    {QStringLiteral("baseURL"), QStringLiteral("https://api.anthropic.com")},
                    {QStringLiteral("model"), QStringLiteral("claude-sonnet-4-5")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("本地网关")},
                    {QStringLiteral("provider"), QStringLiteral("openai")},
                    {QStringLiteral("apiKey"), QStringLiteral("sk-demo-0000")},
                    {QStringLiteral("baseURL"), QStringLiteral("https://llm.example.net/v1")}}};
    const QJsonObject bundle{{QStringLiteral("kind"), QStringLiteral("ai.profile.bundle")},
                             {QStringLiteral("v"), 1},
                             {QStringLiteral("data"), QJsonObject{{QStringLiteral("profiles"), profiles}}}};
    import->pasteEdit()->setPlainText(QString::fromUtf8(QJsonDocument(bundle).toJson()));
    {
        // The text is read on a worker thread; the picture waits for it.
        QEventLoop parsing;
        bool done = false;
        QObject::connect(import.get(), &aiaccess::AiImportDialog::parsed, &parsing, [&] {
            done = true;
            parsing.quit();
        });
        import->reparse();
        if (!done)
            parsing.exec();
    }
    moveClearOfCursor(import.get());
    import->show();
    wait(900);

    const int avatars = int(chat->findChildren<QLabel*>(QStringLiteral("MsgAvatar")).size());
    const int cards = int(chat->findChildren<QFrame*>(QStringLiteral("TurnCard")).size());
    const int auths = int(chat->findChildren<QFrame*>(QStringLiteral("TurnAuth")).size());
    qCInfo(txCore, "dump-aiset: MsgAvatar=%d TurnCard=%d TurnAuth=%d", avatars, cards, auths);
    if (avatars < 1 || cards < 1 || auths < 1) {
        qCWarning(txCore, "dump-aiset: probe state incomplete (MsgAvatar=%d TurnCard=%d TurnAuth=%d)", avatars,
                  cards, auths);
        return 1;
    }
    for (const QString& theme : kThemes) {
        config.setTheme(theme);
        wait(1000);
        save(settings.get(), QStringLiteral("%1/setai_%2.png").arg(folder, theme));
        save(chat.get(), QStringLiteral("%1/hubai_%2.png").arg(folder, theme));
        save(service.get(), QStringLiteral("%1/aisvc404_%2.png").arg(folder, theme));
        save(import.get(), QStringLiteral("%1/aiimport_%2.png").arg(folder, theme));
        saveEach(chat.get(), QStringLiteral("PermIcon"), QStringLiteral("%1/permicon%2_%3.png").arg(folder), theme);
        saveEach(chat.get(), QStringLiteral("MsgAvatar"), QStringLiteral("%1/avatar%2_%3.png").arg(folder), theme);
        saveEach(chat.get(), QStringLiteral("TurnCard"), QStringLiteral("%1/turncard%2_%3.png").arg(folder), theme);
    }
    for (QWidget* w : {static_cast<QWidget*>(settings.get()), static_cast<QWidget*>(chat.get()),
                       static_cast<QWidget*>(service.get()), static_cast<QWidget*>(import.get())})
        w->hide();
    settings.reset();
    chat.reset();
    service.reset();
    import.reset();
    config.setTheme(remembered);
    return 0;
}

namespace {

struct Probe {
    const QString& folder;
    const char* option;
    int (*run)(const QString&);
};

// The first probe the options name; the others are ignored.
std::optional<Probe> firstNamed(const StartupOptions& o)
{
    const Probe table[] = {
        {o.dumpHubPanels, "--dump-hubpanels", &dumpHubPanels},
        {o.dumpSofts, "--dump-softs", &dumpSofts},
        {o.dumpMcpPin, "--dump-mcppin", &dumpMcpPin},
        {o.dumpHistList, "--dump-histlist", &dumpHistList},
        {o.dumpAiSet, "--dump-aiset", &dumpAiSet},
        {o.dumpAiChat, "--dump-aichat", &dumpAiChat},
    };
    for (const Probe& entry : table) {
        if (!entry.folder.isEmpty())
            return entry;
    }
    return std::nullopt;
}

}  // namespace

bool anySelected(const StartupOptions& o)
{
    return firstNamed(o).has_value();
}

int runSelected(const StartupOptions& o)
{
    const std::optional<Probe> probe = firstNamed(o);
    if (!probe)
        return -1;
    qCInfo(txCore) << "dump:" << probe->option << "→" << probe->folder;
    return probe->run(probe->folder);
}

}  // namespace tessary::probes
