/*
 * Builds the about page in three parts (intro, links, components) and keeps the update banner and
 * the gifski version cell on it current. The static row functions feed the page, and the build
 * rows also feed the clipboard text, so both show the same facts. The result of the gifski probe
 * sits in two file-level variables shared by all pages of the process. The components part creates
 * the version label first and starts the probe last; the answer may come after the page is gone.
 * The banner is worked out afresh from the update service on each of its signals.
 */
#include "settings/abouttab.h"

#include "core/buildinfo.h"
#include "core/pathdisplay.h"
#include "history/storageservice.h"
#include "recording/recordingservice.h"
#include "recording/recordpagedata.h"
#include "settings/licensenotices.h"
#include "settings/settingsbuilders.h"
#include "settings/promo.h"
#include "shell/updateservice.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/flowlayout.h"
#include "ui/iconfactory.h"
#include "ui/markdown.h"
#include "ui/palette.h"
#include "ui/pill.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

// gifski is an optional program found at run time: its version is whatever
// "gifski --version" said, empty while unknown or when it is not installed.
enum class GifskiState { Unknown, Missing, Found };
// Leaves Unknown when a probe answers or no program is found, and is never set back, so a later
// page reuses the answer instead of starting another process.
GifskiState g_gifskiState = GifskiState::Unknown;
// Meaningful only together with the state: readers check for Found before they use it.
QString g_gifskiVersion;

// Asks the SQLite library behind the history connection for its version, so the table shows the
// one in use. Returns an empty string when the connection is not open or the query fails; the
// table then shows a dash.
QString sqliteVersion()
{
    // The false stops Qt from opening the connection as a side effect: showing a version must not
    // open the history database. An unknown name gives an invalid object, which counts as not
    // open.
    QSqlDatabase db = QSqlDatabase::database(StorageService::dbConnectionName(), false);
    if (!db.isOpen())
        return {};
    QSqlQuery q(db);
    // After exec the query stands before the first row, so next() has to succeed before value(0)
    // can be read.
    if (!q.exec(QStringLiteral("SELECT sqlite_version()")) || !q.next())
        return {};
    return q.value(0).toString();
}

// Makes a label without a parent, which the layout it is added to will adopt. The format is fixed
// to plain text because Qt's default guesses: a path or program output that looks like tags would
// be rendered as markup. The object name lets a style sheet tell the kinds of label apart.
QLabel* metaLabel(const QString& text, const char* object)
{
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(object));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPixmap drawLogo(qreal ratio)
{
    const int side = int(std::lround(64 * ratio));
    QPixmap pm(side, side);
    // Has to come before the painter is opened, which takes its scaling from the pixmap; otherwise
    // the shapes would fill only part of a high-density pixmap.
    pm.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so this also clears it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::c(ui::Role::BrandPrimary));
    p.drawRoundedRect(QRectF(6.7, 14.7, 50.7, 40.0), 8, 8, Qt::AbsoluteSize);
    // The pen is centred on the outline: a 24 wide circle with a 5.3 pen reaches 29.3 across
    // outside and leaves an 18.7 hole. Its centre at (32, 34.7) matches the middle of the rounded
    // body, so move both together.
    QPen ring(ui::onBrandText(), 5.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(20.0, 22.7, 24, 24));
    return pm;
}

}  // namespace

// The order here is the order on the page and in the copied text. The rows are built anew on each
// call and hold plain text, not HTML.
QList<AboutTab::BuildInfoRow> AboutTab::buildInfoRows()
{
    QList<BuildInfoRow> rows;
    rows.append({tr("版本"), QCoreApplication::applicationVersion()});
    rows.append({tr("构建日期"), buildinfo::buildDate()});
    // This is the Qt version the program was compiled against, while components() reports the one
    // loaded at run time. With dynamic linking the two can differ.
    rows.append({tr("Qt 版本"), QStringLiteral("%1 · %2").arg(QLatin1String(QT_VERSION_STR), buildinfo::compiler())});
    // Without a commit the row is left out instead of shown blank. A plus sign is appended when
    // commitDirty() holds, so abc123 becomes abc123+.
    if (!buildinfo::commit().isEmpty())
        rows.append({tr("提交"), buildinfo::commit() + (buildinfo::commitDirty() ? QStringLiteral("+") : QString())});
    rows.append({tr("平台"), QStringLiteral("%1 · %2").arg(QSysInfo::prettyProductName(),
                                                          QSysInfo::currentCpuArchitecture())});
    // The path goes through forDisplay before it enters the row, so the page and the clipboard get
    // the same form of it. An empty path stays empty.
    const QString dir = QCoreApplication::applicationDirPath();
    rows.append({tr("安装位置"), dir.isEmpty() ? QString() : pathdisplay::forDisplay(dir)});
    return rows;
}

// Writes one "label: value" line per row, joined by newlines with none at the end, then reports
// success through the notice signal.
void AboutTab::copyBuildInfoToClipboard()
{
    QStringList lines;
    for (const BuildInfoRow& row : buildInfoRows())
        lines << QStringLiteral("%1: %2").arg(row.label, row.value);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    Q_EMIT notice(tr("构建信息已复制，可以直接贴进问题反馈里。"), Success);
}

// Returns a snapshot: the gifski entry carries whatever the probe knows at this moment, and a
// later answer changes the label on the page, not this list. The tone is a ui::Tone kept as an int
// and cast back where the badge is made.
QList<AboutTab::Component> AboutTab::components()
{
    QList<Component> list;
    list.append({QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0"), int(ui::Tone::Info),
                 tr("整个界面、网络、SQL 与桌面集成层（动态链接）"), {}, {}});
    list.append({QStringLiteral("ZXing-C++"), buildinfo::depZxing(), QStringLiteral("Apache-2.0"),
                 int(ui::Tone::Success), tr("识别截图 / 钉图里的二维码与条码"), {}, {}});
    list.append({QStringLiteral("libsecret"), QStringLiteral(TESSARY_LIBSECRET_VERSION), QStringLiteral("LGPL-2.1+"),
                 int(ui::Tone::Success), tr("把本地加密用的密钥存进桌面密钥环"), {}, {}});
    // Empty while the history connection is closed, so this entry depends on when the list is
    // built.
    list.append({QStringLiteral("SQLite"), sqliteVersion(), QStringLiteral("Public Domain"), int(ui::Tone::Success),
                 tr("历史索引与磁盘持久化（随 Qt SQL 驱动使用）"), {}, {}});
    list.append({QStringLiteral("Lucide"), QString(), QStringLiteral("ISC"), int(ui::Tone::Success),
                 tr("全套界面图标的几何路径来源"), {}, {}});
    list.append({QStringLiteral("Tesseract"), QStringLiteral(TESSARY_TESSERACT_VERSION), QStringLiteral("Apache-2.0"),
                 int(ui::Tone::Success), tr("本地离线文字识别引擎 tessary-ocr 的识别核心（独立进程）"), {}, {}});
    list.append({QStringLiteral("Leptonica"), QStringLiteral(TESSARY_LEPTONICA_VERSION), QStringLiteral("BSD-2-Clause"),
                 int(ui::Tone::Success), tr("Tesseract 读图用的图像库（随 tessary-ocr 链接）"), {}, {}});
    // The version cell has a text for each of the three states; the last one stays until
    // refreshGifskiVersion() has an answer.
    QString gifski;
    if (g_gifskiState == GifskiState::Found)
        gifski = g_gifskiVersion;
    else if (g_gifskiState == GifskiState::Missing)
        gifski = tr("未安装");
    else
        gifski = tr("检测中…");
    // Kept apart from the cell text so that the translated "not installed" and "checking" wording
    // never ends up in the source address or its label.
    const QString sourceVersion = g_gifskiState == GifskiState::Found ? g_gifskiVersion : QString();
    // The only entry with a source address, and so the only row that gets a source button.
    list.append({QStringLiteral("gifski"), gifski, QStringLiteral("AGPL-3.0"), int(ui::Tone::Warning),
                 tr("可选：装了它，录屏导出 GIF 时用它编码（独立进程调用，不随本软件分发）"),
                 LicenseNotices::gifskiSourceUrl(sourceVersion), LicenseNotices::gifskiSourceLabel(sourceVersion)});
    return list;
}

// Settles the gifski state and puts it into the version label, by one of three ways: at once from
// an earlier answer, at once as missing when no program is found, or later when the started
// process reports back. The label must already be set, since its pointer is copied here.
void AboutTab::refreshGifskiVersion()
{
    // The copies held by the handlers turn null when the label is destroyed, so a late answer
    // still updates the shared state but touches no widget. For the same reason the lambda below
    // captures the label and not the page.
    const QPointer<QLabel> label(m_gifskiVersionLabel);
    auto show = [label] {
        if (!label)
            return;
        if (g_gifskiState == GifskiState::Found)
            label->setText(g_gifskiVersion);
        else if (g_gifskiState == GifskiState::Missing)
            label->setText(tr("未安装"));
    };
    // One probe per process, of the gifski the recorder would use (beside the
    // program, on PATH or in ~/.cargo/bin): the page must not call it missing
    // while recordings are exported through it.
    if (g_gifskiState != GifskiState::Unknown) {
        show();
        return;
    }
    const QString exe = RecordingService::findGifski();
    if (exe.isEmpty()) {
        g_gifskiState = GifskiState::Missing;
        show();
        return;
    }
    // Owned by the application, not the page: a page closed mid-probe must
    // not be called back while it is being destroyed.
    auto* proc = new QProcess(QCoreApplication::instance());
    // readAll() below reads standard output; merging brings anything printed to standard error
    // into the same text.
    proc->setProcessChannelMode(QProcess::MergedChannels);
    // The lambdas are captured by value because this function has returned long before the process
    // ends.
    QObject::connect(proc, &QProcess::finished, proc, [proc, show](int code, QProcess::ExitStatus status) {
        // A crash gives an empty version without parsing the output, and an empty version is
        // recorded as missing, whatever the cause.
        const QString version = status == QProcess::NormalExit
                                    ? recordpage::gifskiVersion(code, QString::fromLocal8Bit(proc->readAll()))
                                    : QString();
        g_gifskiState = version.isEmpty() ? GifskiState::Missing : GifskiState::Found;
        g_gifskiVersion = version;
        show();
        proc->deleteLater();
    });
    QObject::connect(proc, &QProcess::errorOccurred, proc, [proc, show](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so the state, the label and the
        // deletion are handled here. After a crash finished does follow, and returning leaves that
        // case to it.
        if (error != QProcess::FailedToStart)
            return;
        g_gifskiState = GifskiState::Missing;
        show();
        proc->deleteLater();
    });
    // Returns without waiting for the program to run. Both handlers are connected beforehand
    // because a failed start can be reported during this call.
    proc->start(exe, {QStringLiteral("--version")});
}

// Registers the parts in page order: each appends its cards to the same column, so swapping two
// calls swaps them on the page. Members set by a part stay null until that part has run, which is
// why their users check them.
AboutTab::AboutTab(QWidget* parent, ui::Build build) : SettingsTab(parent)
{
    QVBoxLayout* col = tabColumn(this, 12);
    col->setAlignment(Qt::AlignTop);
    addBuildPart([this, col] { buildIntro(col); });
    addBuildPart([this, col] { buildLinks(col); });
    addBuildPart([this, col] { buildComponents(col); });
    completeUnlessInParts(build);
}

void AboutTab::buildIntro(QVBoxLayout* col)
{
    // Header.
    QVBoxLayout* body = nullptr;
    // makeCard hands back the inner layout of the new card through body. The variable is reused
    // for each card, so a card's contents must be added before the next makeCard call.
    col->addWidget(makeCard({}, &body));
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(16);
    m_logoLabel = new QLabel;
    m_logoLabel->setFixedSize(64, 64);
    ui::setControlId(m_logoLabel, QStringLiteral("about-logo"));
    head->addWidget(m_logoLabel, 0, Qt::AlignTop);
    auto redrawLogo = [this] {
        if (m_logoLabel)
            m_logoLabel->setPixmap(drawLogo(m_logoLabel->devicePixelRatioF()));
    };
    redrawLogo();
    // The palette colours are baked into the pixmap, so a theme change needs a new drawing; the
    // call above makes the first one.
    ui::subscribeTheme(m_logoLabel, redrawLogo);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    QLabel* name = metaLabel(QStringLiteral("Tessary"), "AppTitle");
    QFont f = name->font();
    f.setPointSize(20);
    f.setWeight(QFont::Normal);
    name->setFont(f);
    titleRow->addWidget(name);
    titleRow->addWidget(metaLabel(QStringLiteral("v%1").arg(QCoreApplication::applicationVersion()), "AppVer"), 0,
                        Qt::AlignBottom);
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    QLabel* desc = metaLabel(tr("一台电脑上的两件事：你自己截图标注，和让 AI 替你操作这台电脑。"), "AppDesc");
    desc->setWordWrap(true);
    text->addWidget(desc);
    head->addLayout(text, 1);
    body->addLayout(head);

    // Build facts.
    col->addWidget(makeCard(tr("构建信息"), &body, tr("提问题时把这几行一起贴上，能省掉一轮来回。")));
    auto* facts = new QGridLayout;
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(4);
    facts->setColumnStretch(1, 1);
    const QList<BuildInfoRow> rows = buildInfoRows();
    for (int i = 0; i < rows.size(); ++i) {
        facts->addWidget(metaLabel(rows.at(i).label, "MetaKey"), i, 0, Qt::AlignLeft | Qt::AlignTop);
        QLabel* value = metaLabel(rows.at(i).value, "MetaVal");
        // Lets the user select a single value with the mouse; the keys in the first column are not
        // selectable.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addWidget(value, i, 1, Qt::AlignLeft | Qt::AlignTop);
    }
    body->addLayout(facts);
    auto* copyRow = new QHBoxLayout;
    copyRow->setContentsMargins(0, 0, 0, 0);
    copyRow->addStretch(1);
    auto* copy = new ui::Button(tr("复制全部"), ui::Button::Variant::Default);
    copy->setSizeVariant(ui::Button::SizeVariant::Small);
    copy->setLeadingIcon(IconFactory::Kind::Copy);
    copy->setAccessibleName(tr("复制全部构建信息"));
    connect(copy, &QPushButton::clicked, this, &AboutTab::copyBuildInfoToClipboard);
    copyRow->addWidget(copy);
    body->addLayout(copyRow);

    // Update.
    col->addWidget(makeCard(tr("更新"), &body,
                            tr("检查更新只发一次 GET 请求读 update.json，请求头 User-Agent 里只有程序名和版本号，"
                               "不带 cookie，也不带任何本机信息。")));
    // The kind given here is only a starting value, replaced by refreshUpdateBanner() before this
    // function ends.
    auto* banner = new ui::Banner(ui::Banner::Kind::Success);
    ui::setControlId(banner, QStringLiteral("about-update-banner"));
    auto* check = new ui::Button(tr("检查更新"), ui::Button::Variant::Default);
    check->setSizeVariant(ui::Button::SizeVariant::Small);
    check->setLeadingIcon(IconFactory::Kind::Refresh);
    check->setAccessibleName(tr("检查更新"));
    banner->addAction(check);
    body->addWidget(banner);
    // Has to be set before the refresh at the end, which does nothing without it.
    m_updateBanner = banner;
    UpdateService& updates = UpdateService::instance();
    // Refreshes right after the request, so the banner shows the phase the call left behind
    // without waiting for a signal.
    connect(check, &QPushButton::clicked, this, [this] {
        UpdateService::instance().checkManually();
        refreshUpdateBanner();
    });
    // All four signals lead to the same full refresh, so their order does not matter. With the
    // page as context, the connections end when it is destroyed, while the service lives on.
    connect(&updates, &UpdateService::phaseChanged, this, [this] { refreshUpdateBanner(); });
    connect(&updates, &UpdateService::updateAvailable, this, [this] { refreshUpdateBanner(); });
    connect(&updates, &UpdateService::noUpdate, this, [this] { refreshUpdateBanner(); });
    connect(&updates, &UpdateService::checkFailed, this, [this] { refreshUpdateBanner(); });
    refreshUpdateBanner();
}

// Adds the link buttons in reading order: the home page and the documents only when they have an
// address, the other three in every build.
void AboutTab::buildLinks(QVBoxLayout* col)
{
    // Links: an address the build left empty has no button.
    QVBoxLayout* body = nullptr;
    col->addWidget(makeCard(tr("相关链接"), &body, tr("速查表和 MCP 接入是应用内的页面。")));
    auto* linkBox = new QWidget;
    auto* flow = new ui::FlowLayout(linkBox, 0, 8, 8);
    // Captures by reference, which is fine only because it is called within this function. The
    // actions run later, on a click, and therefore hold their own copies of the addresses.
    auto addLink = [&](const QString& label, IconFactory::Kind icon, const QString& tip, std::function<void()> action) {
        auto* b = new ui::Button(label, ui::Button::Variant::Default);
        b->setLeadingIcon(icon);
        b->setToolTip(tip);
        b->setAccessibleName(label);
        connect(b, &QPushButton::clicked, this, std::move(action));
        flow->addWidget(b);
    };
    const QString home = promo::officialSiteUrl();
    if (!home.isEmpty())
        addLink(tr("项目主页"), IconFactory::Kind::Home, home, [home] { QDesktopServices::openUrl(QUrl(home)); });
    const QString docs = promo::docsUrl();
    if (!docs.isEmpty())
        addLink(tr("文档"), IconFactory::Kind::FileText, tr("使用手册与 MCP 接入指南"),
                [docs] { QDesktopServices::openUrl(QUrl(docs)); });
    // This button and the next only emit a signal; opening the page is left to whoever is
    // connected.
    addLink(tr("快捷键速查"), IconFactory::Kind::Keyboard, tr("托盘菜单里也有"),
            [this] { Q_EMIT cheatsheetRequested(); });
    addLink(tr("MCP 接入"), IconFactory::Kind::Plug, tr("把这台电脑接给 AI 客户端"), [this] { Q_EMIT mcpPageRequested(); });
    addLink(tr("开源许可"), IconFactory::Kind::ScanLine,
            tr("看本页下方的「开源依赖」表 —— 每个组件的许可证类型都在那儿"), [this] {
                // Climbs from the component card to the nearest enclosing scroll area, since the
                // tab keeps no pointer to one. If the card has not been built yet, or nothing
                // around it scrolls, the click does nothing.
                for (QWidget* w = m_componentCard ? m_componentCard->parentWidget() : nullptr; w; w = w->parentWidget()) {
                    if (auto* area = qobject_cast<QScrollArea*>(w)) {
                        // Scrolls just far enough to show the card, with a vertical margin of 24
                        // pixels.
                        area->ensureWidgetVisible(m_componentCard, 0, 24);
                        return;
                    }
                }
            });
    body->addWidget(linkBox);
}

void AboutTab::buildComponents(QVBoxLayout* col)
{
    // Components.
    QVBoxLayout* body = nullptr;
    const QList<Component> comps = components();
    QFrame* compCard = makeCard(
        tr("开源依赖"), &body,
        tr("Tessary 站在这些项目肩上。gifski 是 AGPL —— 它是可选的独立程序，装了才会用，程序只以独立进程的方式调用它，"
           "不与它链接；许可证全文在 licenses 目录里，gifski 的源码见表内「源码」列。"));
    // Remembered as the scroll target of the licence button in the links card.
    m_componentCard = compCard;
    col->addWidget(compCard);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const QStringList heads = {tr("名称"), tr("版本"), tr("许可证"), tr("源码"), tr("用途")};
    for (int c = 0; c < heads.size(); ++c)
        grid->addWidget(metaLabel(heads.at(c), "DepHeader"), 0, c, Qt::AlignLeft | Qt::AlignVCenter);
    // Row 0 holds the headings, and each component takes two rows, a divider and its cells. The
    // first uses rows 1 and 2, the eighth rows 15 and 16.
    for (int k = 0; k < comps.size(); ++k) {
        const Component& comp = comps.at(k);
        auto* divider = new QFrame;
        divider->setObjectName(QStringLiteral("DepDivider"));
        divider->setFixedHeight(1);
        // Spans five columns, the number of headings above; a new column needs this changed too.
        grid->addWidget(divider, 2 * k + 1, 0, 1, 5);
        const int r = 2 * k + 2;
        const Qt::Alignment cell = Qt::AlignLeft | Qt::AlignTop;
        grid->addWidget(metaLabel(comp.name, "DepName"), r, 0, cell);
        QLabel* ver = metaLabel(comp.version.isEmpty() ? QStringLiteral("—") : comp.version, "DepVer");
        ui::setControlId(ver, QStringLiteral("dep-version-") + comp.name);
        if (comp.version.isEmpty())
            ver->setToolTip(tr("这一项没有可信的版本出处：Lucide 是逐个存进仓库的图标路径，不经过构建系统，"
                               "填一个数字就是编的。"));
        // Relies on the exact name given in components(). If the two drift apart, the label
        // pointer stays null and the cell keeps the text it was built with.
        if (comp.name == QLatin1String("gifski"))
            m_gifskiVersionLabel = ver;
        grid->addWidget(ver, r, 1, cell);
        grid->addWidget(new ui::Badge(comp.licence, ui::Tone(comp.tone)), r, 2, cell);
        if (!comp.sourceUrl.isEmpty()) {
            auto* src = new ui::Button(tr("源码"), ui::Button::Variant::Ghost);
            src->setSizeVariant(ui::Button::SizeVariant::Small);
            src->setLeadingIcon(IconFactory::Kind::ExternalLink);
            src->setCursor(Qt::PointingHandCursor);
            src->setToolTip(tr("打开 %1 —— gifski 的源码").arg(comp.sourceLabel));
            src->setAccessibleName(tr("%1 的源码").arg(comp.name));
            // comp refers into a list that is gone once this function returns, so the click
            // handler needs its own copy.
            const QString url = comp.sourceUrl;
            connect(src, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(QUrl(url)); });
            grid->addWidget(src, r, 3, cell);
        } else {
            QLabel* none = metaLabel(QStringLiteral("—"), "DepVer");
            none->setToolTip(tr("这一项的许可证没有要求我们提供源码获取途径。想看它的源码，点下方「开源软件声明」，"
                                "里面有项目主页。"));
            grid->addWidget(none, r, 3, cell);
        }
        QLabel* use = metaLabel(comp.use, "DepUse");
        use->setWordWrap(true);
        // Added without an alignment so that it fills its cell and wraps there; the stretch on
        // this column gives it the spare width.
        grid->addWidget(use, r, 4);
    }
    grid->setColumnStretch(4, 1);
    body->addLayout(grid);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    QLabel* count = metaLabel(tr("共 %1 个第三方组件 · 许可证类型见上表").arg(comps.size()), "DepFooter");
    ui::setControlId(count, QStringLiteral("dep-footer"));
    footer->addWidget(count);
    footer->addStretch(1);
    auto* notice = new ui::Button(tr("开源软件声明"), ui::Button::Variant::Default);
    notice->setSizeVariant(ui::Button::SizeVariant::Small);
    notice->setLeadingIcon(IconFactory::Kind::FileText);
    notice->setAccessibleName(tr("查看开源软件声明全文"));
    notice->setToolTip(tr("每个组件的声明与协议链接"));
    // Reads the state at the time of the click, so a version found after the page was built still
    // reaches the dialog.
    connect(notice, &QPushButton::clicked, this, [this] {
        LicenseNotices::showDialog(this, g_gifskiState == GifskiState::Found ? g_gifskiVersion : QString());
    });
    footer->addWidget(notice);
    body->addLayout(footer);

    // Recommended companion programs.
    if (QWidget* section = promo::buildSection(this))
        col->addWidget(section);

    refreshGifskiVersion();
}

// Collects kind, icon, title and text from the state of the service and applies them together at
// the end, so nothing of an earlier phase lingers. Does nothing until the intro part has created
// the banner.
void AboutTab::refreshUpdateBanner()
{
    auto* banner = qobject_cast<ui::Banner*>(m_updateBanner);
    if (!banner)
        return;
    UpdateService& updates = UpdateService::instance();
    const QString version = QCoreApplication::applicationVersion();
    const QDateTime last = updates.lastCheckAt();
    // The check time is converted to local time before its date is compared with today's. At UTC+8
    // a check at 20:00 UTC on the 1st counts as 04:00 on the 2nd, and on that day shows as today.
    QString lastText;
    if (!last.isValid())
        lastText = tr("还没有检查过");
    else if (last.toLocalTime().date() == QDate::currentDate())
        lastText = tr("上次检查 今天 %1").arg(QLocale().toString(last.toLocalTime(), QStringLiteral("HH:mm")));
    else
        lastText = tr("上次检查 %1").arg(QLocale().toString(last.toLocalTime(), QStringLiteral("MM-dd HH:mm")));
    // The release notes are Markdown from the manifest: shown rendered, a
    // line each, with anything else in them (HTML, pictures, links) as text.
    const QList<ui::NoteLine> noteLines = ui::releaseNoteLines(updates.notes());
    // Each line starts with its own break, so the notes can follow directly on other text. A
    // heading A and an item B give "<br><b>A</b><br>• B". The html of a line goes in as it is, so
    // it must already be escaped.
    QString notesHtml;
    for (const ui::NoteLine& line : noteLines)
        notesHtml += QStringLiteral("<br>") + (line.heading ? QStringLiteral("<b>%1</b>").arg(line.html)
                                                            : QStringLiteral("• ") + line.html);
    // Notes that open with a heading of their own need no "What's new:".
    const bool titled = !noteLines.isEmpty() && noteLines.first().heading;
    // These defaults hold for the phases that do not override them: checking and installing stay
    // informational and show no notes.
    bool withNotes = false;
    ui::Banner::Kind kind = ui::Banner::Kind::Info;
    IconFactory::Kind icon = IconFactory::Kind::Info;
    QString title;
    QString text;
    switch (updates.phase()) {
    case UpdateService::Idle:
        // Tested before the time of the last check, so a failure is shown even when that time is
        // valid.
        if (!updates.lastFailure().isEmpty()) {
            // A failed check says so, with its reason; it is no "up to date".
            kind = ui::Banner::Kind::Danger;
            icon = IconFactory::Kind::TriangleAlert;
            title = tr("检查更新失败");
            text = tr("当前 v%1 · %2 · %3").arg(version, lastText, updates.lastFailure());
        } else if (last.isValid()) {
            kind = ui::Banner::Kind::Success;
            icon = IconFactory::Kind::Check;
            title = tr("已是最新版本");
            text = tr("当前 v%1 · %2").arg(version, lastText);
        } else {
            title = tr("尚未检查过更新");
            text = tr("当前 v%1 · %2").arg(version, lastText);
        }
        break;
    case UpdateService::Checking:
        icon = IconFactory::Kind::Refresh;
        title = tr("正在检查更新");
        text = tr("当前 v%1 · 正在读取 update.json。").arg(version);
        break;
    // Both phases show the same banner; the start of a download does not change it.
    case UpdateService::Available:
    case UpdateService::Downloading:
        kind = ui::Banner::Kind::Warning;
        icon = IconFactory::Kind::TriangleAlert;
        title = tr("有新版本 v%1").arg(updates.latestVersion());
        text = tr("当前 v%1 · %2").arg(version, lastText);
        withNotes = true;
        break;
    case UpdateService::Ready:
        kind = ui::Banner::Kind::Warning;
        icon = IconFactory::Kind::TriangleAlert;
        title = tr("新版本已下载");
        text = tr("当前 v%1 · %2 · 安装包已放在下载位置，需要你自己安装。").arg(version, lastText);
        withNotes = true;
        break;
    case UpdateService::Installing:
        icon = IconFactory::Kind::Refresh;
        title = UpdateService::installingNoticeTitle();
        text = UpdateService::installingNoticeText();
        break;
    }
    banner->setKind(kind);
    banner->setIcon(icon);
    banner->setTitle(title);
    // With notes the text becomes HTML, so the plain part is escaped first. The "what's new"
    // wording is escaped before the notes are inserted, or their tags would show as text. Without
    // notes the text is set as plain, where escaping would show up as entities.
    if (withNotes && !notesHtml.isEmpty())
        banner->setText(text.toHtmlEscaped()
                            + (titled ? notesHtml
                                      : QStringLiteral("<br>") + tr("更新内容：%1").toHtmlEscaped().arg(notesHtml)),
                        Qt::RichText);
    else
        banner->setText(text, Qt::PlainText);
}

}  // namespace tessary
