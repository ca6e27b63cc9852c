// A gallery of widget kit II for looking at it: every widget in its variants
// and states (hover and pressed forced), in the dark and the light theme, and
// the colour picker, rendered into PNG files.
//
//   widgetgallery <folder>     (run inside an X session, e.g. tests/support/session.sh)
#include "core/application.h"
#include "core/configmanager.h"
#include "tests/support/windowwait.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/card.h"
#include "ui/colorpickerdialog.h"
#include "ui/empty.h"
#include "ui/flowlayout.h"
#include "ui/formrow.h"
#include "ui/hubpage.h"
#include "ui/iconfactory.h"
#include "ui/kbd.h"
#include "ui/levelmeter.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/switch.h"
#include "ui/titlebar.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::ui;

namespace {

// The colour is written into the style sheet as text when the label is made, so a caption does not
// follow a later theme change. That is why the gallery has to be built anew for each theme.
QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(c(Role::TextSecondary).name()));
    return l;
}

// Sets the flag that QWidget::underMouse() reads and sends no event. It therefore suits widgets
// that look at the flag while painting; one that reacts to an enter event needs
// TextPill::forceHover() instead.
void hover(QWidget* w)
{
    w->setAttribute(Qt::WA_UnderMouse, true);
}

// A title-bar pill whose only content is one label, so that the base class's look can be shown
// without a real pill's function. Callers choose accent, emphasis and hover from outside.
class TextPill : public TitlebarPill {
public:
    TextPill(const QString& text, QWidget* parent = nullptr) : TitlebarPill(parent)
    {
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(10, 0, 10, 0);
        m_label = new QLabel(text, this);
        // Fixed at construction like the caption colour: a later setAccent() or setEmphasis() does
        // not touch this label's sheet.
        m_label->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(c(Role::TextPrimary).name()));
        l->addWidget(m_label);
    }
    // Delivers a made-up enter event to the pill. sendEvent() is synchronous, so the pill has
    // handled it by the time this returns, and no leave event follows from here. The position only
    // has to be some point; (1, 1) is near the top left corner.
    void forceHover()
    {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(this, &e);
    }

private:
    QLabel* m_label;
};

// Builds the whole widget tree and returns it without a parent, so the caller owns it and deleting
// the root frees everything. Two title bars run across the top; below them the left column holds
// the controls and the right one cards, banners and the flow layout. Colours are read during the
// build, so the theme must be set before the call.
QWidget* buildGallery()
{
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("Gallery"));
    root->setAttribute(Qt::WA_StyledBackground, true);
    // The #Gallery selector limits the background to the root. A bare "background:" rule would
    // cascade to the child widgets and paint over their own look.
    root->setStyleSheet(QStringLiteral("#Gallery{background:%1;}").arg(c(Role::SurfaceBase).name()));
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 16);
    outer->setSpacing(12);

    // Title bars.
    auto* bar = new TitleBar;
    bar->setLogo(IconFactory::appLogo(20));
    bar->setTitle(QStringLiteral("Tessary"));
    bar->setSubtitle(QStringLiteral("控件库 · 画廊"));
    bar->addTrailing(new Pill(QStringLiteral("MCP 运行中"), Tone::Success));
    bar->addTrailing(new Badge(QStringLiteral("开发"), Tone::Brand));
    auto* update = new TextPill(QStringLiteral("有新版本"));
    update->setAccent(c(Role::BrandBright), false);
    update->setEmphasis(TitlebarPill::Emphasis::Strong);
    bar->addTrailing(update);
    outer->addWidget(bar);
    auto* bar2 = new TitleBar;
    bar2->setTitle(QStringLiteral("只有关闭按钮（悬停）"));
    bar2->setButtons(TitleBar::Close);
    outer->addWidget(bar2);
    // A zero timer fires once the event loop runs, which is after the build, while renderTheme()
    // waits for the window. With bar2 as context object the call is dropped if the bar is
    // destroyed first.
    QTimer::singleShot(0, bar2, [bar2] {
        for (QPushButton* b : bar2->findChildren<QPushButton*>()) {
            QEvent e(QEvent::Enter);
            QApplication::sendEvent(b, &e);
        }
    });

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(16, 0, 16, 0);
    columns->setSpacing(24);
    outer->addLayout(columns);
    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    columns->addLayout(left);
    // Only this column has a stretch factor, so it takes the width left over beside the buttons
    // and pills.
    columns->addLayout(right, 1);

    // Buttons: variants by sizes and states.
    left->addWidget(caption(QStringLiteral("Button: 小 / 中 / 大 / 图标 / 快捷键 / 悬停 / 按下 / 禁用")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Paired with Button::Variant by position: names[v] labels Variant(v). If the enum's order
    // changes, this list must change with it, or the rows carry the wrong names.
    const char* names[] = {"默认", "主要", "幽灵", "危险", "危险实心", "成功实心"};
    for (int v = 0; v < 6; ++v) {
        const auto variant = Button::Variant(v);
        const QString name = QString::fromUtf8(names[v]);
        // Runs through the row: the three sizes take columns 0 to 2, then icon, shortcut, hovered,
        // pressed and disabled take 3 to 7. A new state needs only another col++.
        int col = 0;
        for (int s = 0; s < 3; ++s) {
            auto* b = new Button(name, variant);
            b->setSizeVariant(Button::SizeVariant(s));
            grid->addWidget(b, v, col++);
        }
        auto* icon = new Button(name, variant);
        icon->setLeadingIcon(IconFactory::Kind::Copy);
        grid->addWidget(icon, v, col++);
        auto* kbd = new Button(name, variant);
        kbd->setKbd(QStringLiteral("Ctrl+S"));
        grid->addWidget(kbd, v, col++);
        auto* hovered = new Button(name, variant);
        hover(hovered);
        grid->addWidget(hovered, v, col++);
        auto* pressed = new Button(name, variant);
        // Holds the button in its pressed look without a click: setDown() emits no pressed()
        // signal, and nothing here releases it before the picture is taken.
        pressed->setDown(true);
        grid->addWidget(pressed, v, col++);
        auto* disabled = new Button(name, variant);
        disabled->setEnabled(false);
        grid->addWidget(disabled, v, col++);
    }
    left->addLayout(grid);
    auto* smallKbd = new QHBoxLayout;
    auto* sk = new Button(QStringLiteral("截图"), Button::Variant::Default);
    sk->setSizeVariant(Button::SizeVariant::Small);
    sk->setKbd(QStringLiteral("F6"));
    smallKbd->addWidget(sk);
    auto* lk = new Button(QStringLiteral("保存"), Button::Variant::Primary);
    lk->setSizeVariant(Button::SizeVariant::Large);
    lk->setLeadingIcon(IconFactory::Kind::Save);
    lk->setKbd(QStringLiteral("Ctrl+Shift+S"));
    smallKbd->addWidget(lk);
    smallKbd->addStretch();
    left->addLayout(smallKbd);

    // Pills, badges, title-bar pills.
    left->addWidget(caption(QStringLiteral("Pill: 七种色调 + 7 + 图标 + 悬停；Badge: 七种色调")));
    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    const char* tones[] = {"中性", "品牌", "成功", "警告", "危险", "信息", "AI", "七"};
    for (int t = 0; t < 8; ++t)
        pills->addWidget(new Pill(QString::fromUtf8(tones[t]), Tone(t)));
    auto* iconPill = new Pill(QStringLiteral("AI 就绪"), Tone::Ai);
    iconPill->setLeadingIcon(IconFactory::Kind::Sparkles);
    pills->addWidget(iconPill);
    auto* hoverPill = new Pill(QStringLiteral("悬停"), Tone::Neutral);
    hover(hoverPill);
    pills->addWidget(hoverPill);
    pills->addStretch();
    left->addLayout(pills);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    for (int t = 0; t < 8; ++t)
        badges->addWidget(new Badge(QString::fromUtf8(tones[t]), Tone(t)));
    badges->addStretch();
    left->addLayout(badges);

    left->addWidget(caption(QStringLiteral("TitlebarPill: 中性 / 中性悬停 / 普通 / 强 / 呼吸(峰) / 呼吸(谷) / 强悬停")));
    auto* tps = new QHBoxLayout;
    tps->setSpacing(6);
    const QColor accent = c(Role::BrandBright);
    // Makes one pill and freezes it in the wanted state. The lambda captures tps and accent by
    // reference, so it must not outlive this function. A neutral pill is simply one that never
    // gets setAccent().
    auto addTp = [&](const QString& text, bool neutral, TitlebarPill::Emphasis e, bool hovered, int breathAt) {
        auto* p = new TextPill(text);
        if (!neutral)
            p->setAccent(accent, false);
        p->setEmphasis(e);
        // The animation is looked up after setEmphasis(), so one created by that call is found
        // too. Pausing it and setting its time makes the picture independent of when it is
        // grabbed: 1200 gives the pill labelled as the peak, 0 the trough. A pill without an
        // animation child skips this.
        if (auto* a = p->findChild<QVariantAnimation*>()) {
            a->pause();
            a->setCurrentTime(breathAt);
        }
        if (hovered)
            p->forceHover();
        tps->addWidget(p);
    };
    addTp(QStringLiteral("中性"), true, TitlebarPill::Emphasis::Normal, false, 0);
    addTp(QStringLiteral("中性悬停"), true, TitlebarPill::Emphasis::Normal, true, 0);
    addTp(QStringLiteral("普通"), false, TitlebarPill::Emphasis::Normal, false, 0);
    addTp(QStringLiteral("强"), false, TitlebarPill::Emphasis::Strong, false, 0);
    addTp(QStringLiteral("呼吸峰"), false, TitlebarPill::Emphasis::Breathing, false, 1200);
    addTp(QStringLiteral("呼吸谷"), false, TitlebarPill::Emphasis::Breathing, false, 0);
    addTp(QStringLiteral("强悬停"), false, TitlebarPill::Emphasis::Strong, true, 0);
    tps->addStretch();
    left->addLayout(tps);

    // Switches, segments, key chips, meters.
    left->addWidget(caption(QStringLiteral("Switch: 关 / 开 / 禁用关 / 禁用开 / 焦点；Segment；Kbd；LevelMeter: 停 / 0.3 / 0.75 / 1")));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    auto* off = new Switch;
    auto* on = new Switch;
    on->setChecked(true);
    auto* dOff = new Switch;
    dOff->setEnabled(false);
    auto* dOn = new Switch;
    dOn->setChecked(true);
    dOn->setEnabled(false);
    auto* focused = new Switch;
    // renderTheme() finds this switch by its name to give it the focus. If the two names differ,
    // findChild() returns null and the picture merely lacks the focus ring, with no failure
    // reported.
    focused->setObjectName(QStringLiteral("FocusSwitch"));
    for (QWidget* w : {off, on, dOff, dOn, focused})
        controls->addWidget(w);
    auto* seg = new Segment;
    seg->addItem(QStringLiteral("跟随系统"), IconFactory::Kind::Sparkles, "theme-auto");
    seg->addItem(QStringLiteral("浅色"), std::nullopt, "theme-light");
    seg->addItem(QStringLiteral("深色"), std::nullopt, "theme-dark");
    seg->setCurrentIndex(1);
    controls->addWidget(seg);
    controls->addWidget(new Kbd(QStringLiteral("F6")));
    controls->addWidget(new Kbd(QStringLiteral("Ctrl+Shift+A")));
    // The negative value is a marker, not a level: that meter gets neither setActive() nor
    // setLevel() and shows the idle state. 0.3, for example, is activated first and then set to
    // 0.3.
    for (double level : {-1.0, 0.3, 0.75, 1.0}) {
        auto* m = new LevelMeter;
        if (level >= 0) {
            m->setActive(true);
            m->setLevel(level);
        }
        controls->addWidget(m);
    }
    controls->addStretch();
    left->addLayout(controls);

    // Form rows and empty state.
    left->addWidget(caption(QStringLiteral("FormRow: 行内 / 堆叠 / 高亮 / 无分隔线；Empty")));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    auto* r1 = new FormRow(QStringLiteral("开机时启动"), QStringLiteral("登录桌面后在托盘里待命。"));
    r1->setDivider(false);
    r1->addControl(new Switch);
    rows->addWidget(r1);
    auto* r2 = new FormRow(QStringLiteral("图片格式"), QStringLiteral("堆叠排列：控件在文字下面。"));
    r2->setLayoutMode(FormRow::Layout::Stacked);
    auto* fmt = new Segment;
    fmt->addItem(QStringLiteral("PNG"), std::nullopt, "capture-format-png");
    fmt->addItem(QStringLiteral("JPG"));
    fmt->addItem(QStringLiteral("WEBP"));
    r2->addControl(fmt);
    rows->addWidget(r2);
    auto* r3 = new FormRow(QStringLiteral("搜索命中的设置项"), QString());
    r3->setHighlighted(true);
    r3->addControl(new Button(QStringLiteral("更改"), Button::Variant::Default));
    auto* extra = new QLabel(QStringLiteral("额外说明文字，位于标签和提示之间。"));
    extra->setWordWrap(true);
    extra->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(c(Role::Info).name()));
    r3->addTextExtra(extra);
    rows->addWidget(r3);
    left->addLayout(rows);
    left->addStretch();

    // Cards.
    right->addWidget(caption(QStringLiteral("Card: 无强调 / 品牌 + 尾注 / 危险 / 警告 / AI / 紧凑 / 无边距")));
    auto* cardGrid = new QGridLayout;
    cardGrid->setSpacing(10);
    auto* c1 = new Card;
    c1->setHeader(QStringLiteral("快捷键"), QStringLiteral("在任何程序里都能用的全局快捷键。"));
    c1->body()->addWidget(new QLabel(QStringLiteral("区域截图")));
    cardGrid->addWidget(c1, 0, 0);
    auto* c2 = new Card;
    c2->setAccent(Card::Accent::Brand);
    c2->setHeader(QStringLiteral("更新"), QString());
    c2->addHeadWidget(new Badge(QStringLiteral("新"), Tone::Brand));
    // Sets the header a second time, now that the badge is in the head, so the picture shows a
    // header changed after a widget was added to it.
    c2->setHeader(QStringLiteral("更新"), QStringLiteral("3.1.0"), Card::HeadNote::Trailing);
    c2->body()->addWidget(new QLabel(QStringLiteral("有新版本可以安装。")));
    cardGrid->addWidget(c2, 0, 1);
    // Each entry carries its own grid cell. With the two cards above in row 0, these fill (1,0),
    // (1,1) and (2,0), which leaves (2,1) for the card without padding.
    const struct { Card::Accent a; const char* t; int row; int col; } accents[] = {
        {Card::Accent::Danger, "危险", 1, 0}, {Card::Accent::Warning, "警告", 1, 1}, {Card::Accent::Ai, "AI", 2, 0}};
    for (const auto& a : accents) {
        auto* card = new Card;
        card->setAccent(a.a);
        card->setPadding(Card::Padding::Compact);
        card->setHeader(QString::fromUtf8(a.t), QStringLiteral("紧凑边距"));
        cardGrid->addWidget(card, a.row, a.col);
    }
    auto* flush = new Card;
    flush->setPadding(Card::Padding::Flush);
    auto* flushContent = new QLabel(QStringLiteral("无边距内容"));
    // The label gets a background of its own so that its edges can be seen; otherwise the missing
    // padding would not show.
    flushContent->setStyleSheet(QStringLiteral("background:%1;color:%2;").arg(c(Role::SurfaceSunken).name(), c(Role::TextPrimary).name()));
    flush->body()->addWidget(flushContent);
    cardGrid->addWidget(flush, 2, 1);
    right->addLayout(cardGrid);

    // Banners.
    right->addWidget(caption(QStringLiteral("Banner: 信息 / 成功 / 警告 / 危险 / AI")));
    const struct { Banner::Kind k; const char* title; } kinds[] = {
        {Banner::Kind::Info, "提示"}, {Banner::Kind::Success, "已保存"}, {Banner::Kind::Warning, "注意"},
        {Banner::Kind::Danger, "失败"}, {Banner::Kind::Ai, "AI"}};
    for (const auto& k : kinds) {
        auto* b = new Banner(k.k);
        b->setTitle(QString::fromUtf8(k.title));
        // Only the warning gets a text long enough to wrap, so one banner shows the growing height
        // beside the single-line ones.
        b->setText(k.k == Banner::Kind::Warning
                       ? QStringLiteral("这是一段比较长的横幅文字，用来看换行：横幅的文字最多排到七十二个数字宽，超出后换到下一行，高度随之增长。")
                       : QStringLiteral("横幅的正文，颜色是次要文字色。"));
        if (k.k == Banner::Kind::Danger)
            b->addAction(new Button(QStringLiteral("重试"), Button::Variant::Default));
        right->addWidget(b);
    }

    // Flow layout and empty state.
    right->addWidget(caption(QStringLiteral("FlowLayout (8 px) 与 Empty")));
    auto* flowHost = new QWidget;
    auto* flow = new FlowLayout(flowHost, 0, 8, 8);
    // The tags grow by one "x" each, from 1 to 14, so the rows break at uneven widths. The tone
    // starts over after seven: i = 7 gives Tone(0) again.
    for (int i = 0; i < 14; ++i)
        flow->addWidget(new Pill(QStringLiteral("标签 %1").arg(QString(i + 1, QLatin1Char('x'))), Tone(i % 7)));
    right->addWidget(flowHost);
    auto* empty = new Empty;
    empty->setIcon(IconFactory::Kind::Pin);
    empty->setTitle(QStringLiteral("还没有贴图"));
    empty->setText(QStringLiteral("截图后按贴图按钮，图片会钉在屏幕上。"));
    empty->addAction(new Button(QStringLiteral("开始截图"), Button::Variant::Primary));
    empty->setFootnote(QStringLiteral("贴图会在重启后恢复。"));
    // The text of the sheet does not change. The call matters for its side effect: if a sheet is
    // set, Qt applies it again to the widget and to the children added above.
    empty->setStyleSheet(empty->styleSheet());
    right->addWidget(empty);
    right->addStretch();
    return root;
}

// Renders the three pictures of one theme and returns true only if every one was shown and saved.
// A gallery that is never exposed ends the theme before any file is written; a later failure still
// lets the remaining pictures be tried.
bool renderTheme(const QString& folder, bool dark)
{
    // Must come before buildGallery(), which copies the current theme's colours into style sheets.
    ConfigManager::instance().setTheme(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    QWidget* gallery = buildGallery();
    gallery->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    gallery->resize(1880, 1040);
    gallery->move(0, 0);
    gallery->show();
    if (!test::waitExposed(gallery))
        return false;
    if (auto* f = gallery->findChild<Switch*>(QStringLiteral("FocusSwitch"))) {
        // Keyboard focus goes to a widget in the active window only, so the window is activated
        // along with the setFocus() request.
        gallery->activateWindow();
        f->setFocus();
    }
    // Runs the event loop, not just a pause: activation, focus and pending repaints are handled in
    // this time, so grabbing earlier could miss the focus state.
    QTest::qWait(400);
    bool ok = gallery->grab().save(folder + QStringLiteral("/widgets-%1.png").arg(mode));

    {
        // The colour has an alpha of 160 out of 255, about 63 % opaque, so the picker is shown
        // with a translucent colour. The dialog lives on the stack although gallery is its parent,
        // so this block must end before gallery is deleted.
        ColorPickerDialog picker(QColor(0x35, 0x61, 0x8e, 160), gallery, QString(), true);
        picker.show();
        QTest::qWait(300);
        // save() stands to the left of && so that it runs even when an earlier picture failed;
        // with ok first, a failure would skip this file.
        ok = picker.grab().save(folder + QStringLiteral("/colorpicker-%1.png").arg(mode)) && ok;
    }
    {
        // A hub page of cards with its notice floating over the foot.
        ui::HubPage page({QStringLiteral("GalleryPage"), QStringLiteral("GalleryScroll"), QMargins(16, 16, 16, 16),
                          12, true});
        page.setHeading(QStringLiteral("页面标题"), QStringLiteral("页面的一行说明"));
        for (int i = 0; i < 4; ++i) {
            auto* card = new Card(page.content());
            card->setHeader(QStringLiteral("卡片 %1").arg(i + 1), QStringLiteral("说明文字"));
            card->body()->addWidget(new Button(QStringLiteral("操作"), Button::Variant::Default, card));
            page.column()->addWidget(card);
        }
        page.column()->addStretch(1);
        page.setStyleSheet(QStringLiteral("#GalleryPage{background:%1;}#HubPageTitle{color:%2;font-size:16px;}"
                                          "#HubPageSubtitle{color:%3;}")
                               .arg(c(Role::SurfaceBase).name(), c(Role::TextPrimary).name(),
                                    c(Role::TextSecondary).name()));
        page.resize(640, 520);
        page.show();
        // A page the server never shows would be grabbed blank: that is a failed rendering.
        if (test::waitExposed(&page)) {
            // Raised only after the page is exposed and followed by another wait, so the notice
            // has time to appear before the grab.
            page.showNotice(Banner::Kind::Success, QStringLiteral("✓ 已添加「示例服务」"), 60000);
            QTest::qWait(300);
            ok = page.grab().save(folder + QStringLiteral("/hubpage-%1.png").arg(mode)) && ok;
        } else {
            ok = false;
        }
    }
    // Comes after the picker's block on purpose: a parent deletes its children, and the picker is
    // not on the heap. The next theme builds a gallery of its own.
    delete gallery;
    return ok;
}

}  // namespace

// Renders both themes into the folder given as first argument, or into the current directory
// without one. The exit code is 0 only if all six files were written: widgets, colorpicker and
// hubpage, each for dark and light.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    app.initialize();
    // Set before any widget is built, so that texts the widgets fetch while being constructed see
    // this language.
    ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Creates missing parent folders as well. Its result is not checked here; a folder that could
    // not be made shows up as a failed save() and so as exit code 1.
    QDir().mkpath(folder);
    // The && stops at the first failure: if the dark theme fails, the light one is not rendered at
    // all.
    const bool ok = renderTheme(folder, true) && renderTheme(folder, false);
    return ok ? 0 : 1;
}
