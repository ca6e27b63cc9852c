// The recommended-apps section and its detail dialog.

#include "settings/promo.h"

#include "core/application.h"
#include "ui/controlid.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"
#include "ui/scrollbody.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSvgRenderer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tessary::promo {

namespace {

// Lets the free functions here translate strings under the context "tessary::promo"; with no
// translation installed, Qt returns the source text. Inside PromoDetailDialog's constructor, name
// lookup finds the tr inherited from QObject first, so those strings belong to a class context,
// not this one.
QString tr(const char* text)
{
    return QCoreApplication::translate("tessary::promo", text);
}

// Each selector matches an object name set with setObjectName further down, so renaming one side
// alone silently drops the styling. The @name@ tokens are placeholders, so the text has to go
// through filled() before it reaches setStyleSheet.
const char kSectionStyle[] =
    "QWidget#PromoSection{background:transparent;}"
    "QFrame#PromoSep{background:@border@;border:none;}"
    "QLabel#SectionTitle{color:@textSecondary@;font-size:@fontCaption@px;font-weight:normal;}"
    "QFrame#PromoCard{background:@surfaceRaised@;border:1px solid @border@;border-radius:@radiusCard@px;}"
    "QFrame#PromoCard:hover{border-color:@brandPrimary@;background:@surfaceOverlay@;}"
    "QLabel#PromoTitle{color:@textPrimary@;font-size:@fontBody@px;font-weight:normal;}"
    "QLabel#PromoSub{color:@textSecondary@;font-size:@fontCaption@px;}"
    "QLabel#PromoArrow{color:@textDisabled@;font-size:18px;}"
    "QPushButton#SectionLinkBtn{background:transparent;color:@brandPrimary@;border:none;font-size:@fontCaption@px;}"
    "QPushButton#SectionLinkBtn:hover{color:@brandBright@;}";

// Kept apart from the section's sheet because the dialog is its own window and has to be styled
// without a section around it. PromoSep therefore appears in both sheets: makeSeparator() builds
// the same frame for either place.
const char kDialogStyle[] =
    "QDialog#PromoDialog{background:@surfaceBase@;border:1px solid @border@;}"
    "QFrame#PromoBar{background:@surfaceRaised@;border-bottom:1px solid @border@;}"
    "QLabel#PromoBarText{color:@textPrimary@;font-size:@fontBody@px;}"
    "QToolButton#PromoClose{background:transparent;color:@textPrimary@;border:none;font-size:@fontMedium@px;}"
    "QToolButton#PromoClose:hover{background:@danger@;color:@onBrand@;}"
    "QScrollArea#PromoScroll{background:transparent;border:none;}"
    "QWidget#PromoContent{background:transparent;}"
    "QFrame#PromoSep{background:@border@;border:none;}"
    "QLabel#DTitle{color:@textPrimary@;font-size:18px;font-weight:normal;}"
    "QLabel#DSub,QLabel#DLong{color:@textSecondary@;font-size:@fontSmall@px;}"
    "QLabel#StatNum{color:@brandPrimary@;font-size:18px;font-weight:normal;}"
    "QLabel#StatLbl{color:@textSecondary@;font-size:@fontCaption@px;}"
    "QLabel#TechTag{color:@brandPrimary@;background:@accentSoft@;border-radius:9px;padding:2px 9px;font-size:10px;}"
    "QFrame#FeatCard{background:@surfaceRaised@;border:1px solid @border@;border-radius:@radiusControl@px;}"
    "QLabel#FeatTitle{color:@textPrimary@;font-size:@fontBody@px;font-weight:normal;}"
    "QLabel#FeatDesc{color:@textSecondary@;font-size:@fontSmall@px;}"
    "QPushButton#DialogLinkBtn{background:transparent;color:@brandPrimary@;border:none;font-size:@fontCaption@px;}"
    "QPushButton#DialogLinkBtn:hover{color:@brandBright@;}"
    "QPushButton#DialogPrimaryBtn{background:@brandPrimary@;color:@onBrandStrong@;border:none;padding:6px 20px;"
    "border-radius:@radiusSm@px;font-size:@fontSmall@px;}"
    "QPushButton#DialogPrimaryBtn:hover{background:@brandBright@;}"
    "QPushButton#DialogGhostBtn{background:transparent;color:@textSecondary@;border:1px solid @border@;"
    "padding:6px 18px;border-radius:@radiusSm@px;font-size:@fontSmall@px;}"
    "QPushButton#DialogGhostBtn:hover{border-color:@brandPrimary@;color:@textPrimary@;}";

QString filled(const char* style)
{
    // The result is a finished string that doesn't follow later theme changes. That is why the
    // section calls this again on effectiveThemeChanged and the dialog calls it from its restyle
    // callback.
    return ui::QssTemplate(style).fillTokens();
}

// Outline glyphs on a 24 × 24 grid, after the Lucide icons of the same names.
QString glyphOf(const QString& key)
{
    // Returns just the inner shapes, without an <svg> root or any colour; drawPromoIcon() adds the
    // root element that sets the view box, stroke colour and line width for all of them.
    if (key == QLatin1String("rocket"))
        return QStringLiteral("<path d=\"M4.5 16.5c-1.5 1.26-2 5-2 5s3.74-.5 5-2c.71-.84.7-2.13-.09-2.91a2.18 2.18 0 0 "
                              "0-2.91-.09z\"/><path d=\"m12 15-3-3a22 22 0 0 1 2-3.95A12.88 12.88 0 0 1 22 2c0 2.72-.78 "
                              "7.5-6 11a22.35 22.35 0 0 1-4 2z\"/><path d=\"M9 12H4s.55-3.03 2-4c1.62-1.08 5 0 5 0\"/>"
                              "<path d=\"M12 15v5s3.03-.55 4-2c1.08-1.62 0-5 0-5\"/>");
    if (key == QLatin1String("zap"))
        return QStringLiteral("<path d=\"M13 2 3 14h9l-1 8 10-12h-9l1-8z\"/>");
    if (key == QLatin1String("grid"))
        return QStringLiteral("<rect x=\"3\" y=\"3\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"14\" y=\"3\" width=\"7\" "
                              "height=\"7\" rx=\"1\"/><rect x=\"14\" y=\"14\" width=\"7\" height=\"7\" rx=\"1\"/><rect "
                              "x=\"3\" y=\"14\" width=\"7\" height=\"7\" rx=\"1\"/>");
    if (key == QLatin1String("book"))
        return QStringLiteral("<path d=\"M2 3h6a4 4 0 0 1 4 4v14a3 3 0 0 0-3-3H2z\"/><path d=\"M22 3h-6a4 4 0 0 0-4 "
                              "4v14a3 3 0 0 1 3-3h7z\"/>");
    if (key == QLatin1String("terminal"))
        return QStringLiteral("<path d=\"m7 11 2-2-2-2\"/><path d=\"M11 13h4\"/><rect width=\"18\" height=\"18\" "
                              "x=\"3\" y=\"3\" rx=\"2\" ry=\"2\"/>");
    if (key == QLatin1String("key"))
        return QStringLiteral("<circle cx=\"7.5\" cy=\"15.5\" r=\"5.5\"/><path d=\"m21 2-9.6 9.6\"/><path d=\"m15.5 "
                              "7.5 3 3L22 7l-3-3\"/>");
    if (key == QLatin1String("server"))
        return QStringLiteral("<rect width=\"20\" height=\"8\" x=\"2\" y=\"2\" rx=\"2\" ry=\"2\"/><rect width=\"20\" "
                              "height=\"8\" x=\"2\" y=\"14\" rx=\"2\" ry=\"2\"/><line x1=\"6\" x2=\"6.01\" y1=\"6\" "
                              "y2=\"6\"/><line x1=\"6\" x2=\"6.01\" y1=\"18\" y2=\"18\"/>");
    // An empty result tells drawPromoIcon() that the key has no built-in glyph, and it then leaves
    // the icon transparent.
    return {};
}

QLabel* label(const QString& text, const char* object, bool wrap = false)
{
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(object));
    // With the default automatic format, QLabel would render text that looks like HTML as rich
    // text; plain text shows it literally.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

}  // namespace

QString officialSiteUrl()
{
    // QStringLiteral works at compile time, so the macro has to expand to a string literal, not to
    // a variable or a function call. The same holds for the two functions below.
    return QStringLiteral(TESSARY_HOME_URL);
}

QString docsUrl()
{
    return QStringLiteral(TESSARY_DOCS_URL);
}

QString downloadUrl()
{
    // An empty value is allowed: buildSection() then leaves out the download button together with
    // its separator.
    return QStringLiteral(TESSARY_DOWNLOAD_URL);
}

// Builds a fresh list on each call, so the tr() texts follow the translator installed at that
// moment. List order is display order in the grid. Each iconKey must be unique, because
// buildSection() also derives the card's control id from it, for example "book" becomes
// "promo-book".
QList<PromoInfo> promoApps()
{
    QList<PromoInfo> list;
    PromoInfo tess;
    tess.iconKey = QStringLiteral("book");
    tess.accent = QColor(0x3b, 0x82, 0xf6);
    tess.name = QStringLiteral("Tesseract OCR");
    tess.subtitle = tr("本地文字识别引擎背后的开源 OCR 库");
    tess.description = tr("Tessary 的本地识别引擎 tessary-ocr 建在 Tesseract 之上，识别全程离线。识别哪种文字取决于系统里装了"
                          "哪些语言数据：Debian / Ubuntu 上简体中文是 tesseract-ocr-chi-sim，英文是 tesseract-ocr-eng。");
    // Each pair is the value first, drawn large by the dialog, then its caption underneath.
    tess.stats = {{QStringLiteral("Apache-2.0"), tr("许可证")}, {QStringLiteral("100+"), tr("可选语言")}};
    tess.tags = {QStringLiteral("C++"), QStringLiteral("LSTM"), tr("离线")};
    tess.features = {{tr("离线识别"), tr("图片不出这台电脑，不消耗 AI 额度。")},
                     {tr("按需装语言"), tr("用系统的包管理器装对应的语言数据包即可。")}};
    // The last field chooses what a click does with the middle one: true copies it to the
    // clipboard, as for this shell command, and false opens it as a URL.
    tess.links = {{tr("复制安装命令"), QStringLiteral("sudo apt install tesseract-ocr-chi-sim tesseract-ocr-eng"), true}};
    tess.siteUrl = QStringLiteral("https://github.com/tesseract-ocr/tesseract");
    list << tess;

    PromoInfo gif;
    gif.iconKey = QStringLiteral("terminal");
    gif.accent = QColor(0x10, 0xb9, 0x81);
    gif.name = QStringLiteral("gifski");
    gif.subtitle = tr("可选的高质量 GIF 编码器");
    gif.description = tr("装了 gifski，录屏导出 GIF 时 Tessary 会调用它编码，调色板更细、色带更少；没装就用程序自带的 GIF "
                         "编码器。它是独立程序（AGPL-3.0），Tessary 只在导出时启动它，不与它链接，也不随本软件分发。");
    gif.stats = {{QStringLiteral("AGPL-3.0"), tr("许可证")}};
    gif.tags = {QStringLiteral("Rust"), QStringLiteral("pngquant"), QStringLiteral("CLI")};
    gif.features = {{tr("更好的调色板"), tr("逐帧挑选颜色，渐变和截图里的文字更干净。")},
                    {tr("装上就生效"), tr("Tessary 在 PATH 里找到 gifski 就用它，不用另外设置。")}};
    gif.links = {{tr("复制安装命令"), QStringLiteral("cargo install gifski"), true}};
    gif.siteUrl = QStringLiteral("https://gif.ski");
    list << gif;
    return list;
}

// Tries an SVG resource for the key, then a PNG, then the built-in glyph, and returns a
// transparent pixmap if none of them works. The colour affects the glyph alone; resource images
// keep their own colours. The size is in logical pixels, and the pixmap holds more physical ones
// on a scaled display.
QPixmap drawPromoIcon(const QString& iconKey, const QColor& color, int size)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the ratio falls back to 1. With size 24 and ratio 1.5, side becomes 36
    // physical pixels.
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const int side = int(std::lround(size * ratio));
    QPixmap pm(side, side);
    // Has to be set before the painter opens on the pixmap, so that the drawing below can use
    // logical coordinates from 0 to size whatever the ratio is.
    pm.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined contents, so without this fill the areas around the icon could
    // show garbage.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, size, size);
    for (const char* ext : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/promo/") + iconKey + QLatin1String(ext);
        if (!QFile::exists(path))
            continue;
        if (QLatin1String(ext) == QLatin1String(".svg")) {
            QSvgRenderer svg(path);
            // A file that exists but doesn't parse isn't the end: the loop goes on to the PNG, and
            // after that to the glyph.
            if (svg.isValid()) {
                svg.render(&p, square);
                return pm;
            }
        } else {
            QPixmap img(path);
            if (!img.isNull()) {
                // Scales to physical pixels, then divides by the ratio to get the logical size
                // used for centring. A 200 × 100 image with size 24 and ratio 1.5 scales to 36 ×
                // 18, which is 24 × 12 logical, and is drawn at (0, 6).
                const QPixmap scaled = img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                const QSizeF logical = QSizeF(scaled.size()) / ratio;
                p.drawPixmap(QRectF(QPointF((size - logical.width()) / 2, (size - logical.height()) / 2), logical),
                             scaled, QRectF(scaled.rect()));
                return pm;
            }
        }
    }
    const QString glyph = glyphOf(iconKey);
    if (glyph.isEmpty())
        return pm;
    // Both values go into one arg() call, so they are substituted in a single pass and a percent
    // sign in the glyph couldn't be taken for a placeholder. HexRgb drops any alpha and gives the
    // "#3b82f6" form that SVG accepts.
    const QString doc = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                                       "stroke=\"%1\" stroke-width=\"2\" stroke-linecap=\"round\" "
                                       "stroke-linejoin=\"round\">%2</svg>")
                            .arg(color.name(QColor::HexRgb), glyph);
    QSvgRenderer svg(doc.toUtf8());
    svg.render(&p, square);
    return pm;
}

QLabel* makeIconBadge(const PromoInfo& entry, int size)
{
    auto* badge = new QLabel;
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    // Lets a press on the icon reach the ClickableCard beneath it, so that the whole card reacts.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icon fills 64 percent of the badge and the fraction is cut off: a badge of 38 gets an
    // icon of 24, and one of 56 gets 35.
    badge->setPixmap(drawPromoIcon(entry.iconKey, entry.accent, int(size * 0.64)));
    return badge;
}

void copyWithToast(const QString& value, const QString& title)
{
    QGuiApplication::clipboard()->setText(value);
    ToastNotification::notify(title, tr("%1 已复制到剪贴板").arg(value), 3000);
}

// The frame has no line of its own; what shows is the background from the PromoSep rule. It
// therefore needs an ancestor whose style sheet has that rule.
QFrame* makeSeparator()
{
    auto* sep = new QFrame;
    sep->setObjectName(QStringLiteral("PromoSep"));
    sep->setFixedHeight(1);
    return sep;
}

ClickableCard::ClickableCard(std::function<void()> action, QWidget* parent)
    : QFrame(parent), m_action(std::move(action))
{
}

// Acts on the press, not on the release. The action may block: the promo cards run a modal dialog
// in it, so this handler doesn't return until that dialog has closed. Other buttons, or a card
// with an empty action, fall through to QFrame, whose default handling ignores the event so that
// it can travel on to the parent.
void ClickableCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_action) {
        m_action();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

// Builds the download link and the card grid under the given parent. Returns null when there are
// no apps to show, so the caller has to check before adding the result to a layout.
QWidget* buildSection(QWidget* parent)
{
    const QList<PromoInfo> apps = promoApps();
    if (apps.isEmpty())
        return nullptr;
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("PromoSection"));
    // A plain QWidget doesn't paint a style sheet background unless this attribute is set.
    section->setAttribute(Qt::WA_StyledBackground, true);
    section->setStyleSheet(filled(kSectionStyle));
    if (Application* app = Application::instance()) {
        // The section is the context object, so Qt drops the connection when the section is
        // destroyed and the lambda can't run on a dead pointer.
        QObject::connect(app, &Application::effectiveThemeChanged, section, [section](bool) {
            section->setStyleSheet(filled(kSectionStyle));
            section->style()->unpolish(section);
            section->style()->polish(section);
            section->update();
        });
    }
    auto* col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    if (!downloadUrl().isEmpty()) {
        auto* head = new QHBoxLayout;
        head->setSpacing(4);
        head->addStretch(1);
        auto* download = new QPushButton(tr("下载页"));
        download->setObjectName(QStringLiteral("SectionLinkBtn"));
        download->setCursor(Qt::PointingHandCursor);
        QObject::connect(download, &QPushButton::clicked, download,
                         [] { QDesktopServices::openUrl(QUrl(downloadUrl())); });
        head->addWidget(download);
        head->addStretch(1);
        col->addLayout(head);
        col->addSpacing(2);
        col->addWidget(makeSeparator());
        col->addSpacing(2);
    }
    col->addWidget(label(tr("推荐应用"), "SectionTitle"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The cards' actions run long after this function has returned, so the parent is held through
    // a QPointer, which turns null if the widget is deleted.
    const QPointer<QWidget> owner(parent);
    for (int i = 0; i < apps.size(); ++i) {
        const PromoInfo entry = apps.at(i);
        // The entry is captured by value because the local list is gone by the time of a click.
        // The host window is looked up at click time, since the parent may be placed into another
        // window after this section is built.
        auto* card = new ClickableCard([entry, owner] {
            QWidget* host = owner ? owner->window() : nullptr;
            auto* dialog = new PromoDetailDialog(entry, host);
            // With this attribute the dialog is deleted as exec() finishes, so the pointer must
            // not be used after that call.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->exec();
        });
        card->setObjectName(QStringLiteral("PromoCard"));
        // Makes Qt repaint the card when the pointer enters or leaves, which the PromoCard:hover
        // rule depends on.
        card->setAttribute(Qt::WA_Hover, true);
        card->setCursor(Qt::PointingHandCursor);
        ui::setControlId(card, QStringLiteral("promo-") + entry.iconKey);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(10, 9, 12, 9);
        row->setSpacing(11);
        row->addWidget(makeIconBadge(entry, 38));
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        QLabel* title = label(entry.name, "PromoTitle");
        QLabel* sub = label(entry.subtitle, "PromoSub");
        // Two cards share a row: a long subtitle wraps rather than widening the page.
        sub->setWordWrap(true);
        text->addWidget(title);
        text->addWidget(sub);
        row->addLayout(text, 1);
        QLabel* arrow = label(QStringLiteral("›"), "PromoArrow");
        row->addWidget(arrow);
        for (QLabel* l : {title, sub, arrow})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Fills two columns row by row: cards 0 and 1 go to row 0, card 2 to row 1, column 0. A
        // lone last card keeps its half width, because both columns have the same stretch.
        grid->addWidget(card, i / 2, i % 2);
    }
    col->addLayout(grid);
    return section;
}

// Turns text widths into grid cells, exactly one per width and in the same order, starting a new
// row when the next tag would pass 400. Four widths of 100 give (0,0), (0,1), (0,2) and (1,0): the
// third is tested as 264 + 100 + 26 = 390 and fits, the fourth as 396 + 100 + 26 = 522 and wraps.
QList<QPair<int, int>> PromoDetailDialog::tagCells(const QList<int>& widths)
{
    QList<QPair<int, int>> cells;
    int running = 0;
    int row = 0;
    int column = 0;
    for (int w : widths) {
        // The limit is inclusive, so a first tag of 374 still passes this test.
        if (running + w + 26 <= 400) {
            cells.append({row, column});
            ++column;
        } else if (column > 0) {
            // The first tag of a new row is placed without a width test, so an overlong one gets a
            // row to itself instead of being dropped.
            ++row;
            cells.append({row, 0});
            column = 1;
            running = 0;
        } else {
            // Reached just by a first tag wider than 374, since column is at least 1 from then on.
            // It stays in row 0 rather than leaving that row empty.
            cells.append({row, 0});
            column = 1;
        }
        // Runs after each branch. Following a wrap, running was reset to 0, so it now counts the
        // tag that opened the new row.
        running += w + 32;
    }
    return cells;
}

// Lays out a fixed title band, a scrolling body and a fixed button row. Text, statistics, tags,
// features and links all come from the entry, and empty parts such as the description, links or
// site URL are skipped.
PromoDetailDialog::PromoDetailDialog(const PromoInfo& entry, QWidget* parent)
    : FramelessDialog(parent, Options{Qt::WindowModal})
{
    setObjectName(QStringLiteral("PromoDialog"));
    setFixedSize(480, 740);
    // Passed as a callback so that the sheet can be rebuilt with fresh token values; a string
    // computed once would keep the old colours.
    setRestyle([this] { setStyleSheet(filled(kDialogStyle) + ui::scrollBarQss()); });

    QVBoxLayout* root = rootLayout();
    TitleBandSpec band(entry.name, QStringLiteral("PromoBar"),
                       QStringLiteral("PromoBarText"));
    band.textFormat = Qt::PlainText;
    band.closeName = QStringLiteral("PromoClose");
    band.closeAction = CloseAction::Close;
    addTitleBand(band);

    ui::ScrollBodySpec scrollSpec;
    scrollSpec.areaName = QStringLiteral("PromoScroll");
    scrollSpec.bodyName = QStringLiteral("PromoContent");
    scrollSpec.margins = QMargins(28, 20, 28, 16);
    scrollSpec.spacing = 10;
    // From here on col is the scrolling column and root the dialog's outer layout. Content taller
    // than the fixed 740 scrolls inside col, while whatever is added to root stays in view.
    QVBoxLayout* col = ui::addScrollBody(root, scrollSpec).column;
    col->addWidget(makeIconBadge(entry, 56), 0, Qt::AlignHCenter);
    QLabel* title = label(entry.name, "DTitle");
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    QLabel* sub = label(entry.subtitle, "DSub", true);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    col->addSpacing(2);
    auto* stats = new QHBoxLayout;
    stats->addStretch(1);
    for (int i = 0; i < entry.stats.size(); ++i) {
        // The gap goes between pairs only; the equal stretches at both ends keep the group
        // centred.
        if (i > 0)
            stats->addSpacing(24);
        auto* pair = new QVBoxLayout;
        pair->setSpacing(2);
        QLabel* num = label(entry.stats.at(i).value, "StatNum");
        QLabel* lbl = label(entry.stats.at(i).label, "StatLbl");
        num->setAlignment(Qt::AlignCenter);
        lbl->setAlignment(Qt::AlignCenter);
        pair->addWidget(num);
        pair->addWidget(lbl);
        stats->addLayout(pair);
    }
    stats->addStretch(1);
    col->addLayout(stats);
    col->addSpacing(2);
    col->addWidget(makeSeparator());

    auto* tagRow = new QHBoxLayout;
    tagRow->addStretch(1);
    auto* tagGrid = new QGridLayout;
    tagGrid->setContentsMargins(0, 0, 0, 0);
    tagGrid->setSpacing(6);
    // Gives spare grid width to an empty column so the tag columns don't spread apart. The tags
    // can't reach column 20: even with zero widths, tagCells() puts at most 12 in a row.
    tagGrid->setColumnStretch(20, 1);
    QList<QLabel*> tags;
    QList<int> widths;
    for (const QString& t : entry.tags) {
        QLabel* tag = label(t, "TechTag");
        tags << tag;
        // Measures the bare text; the allowance for everything around it is added in tagCells().
        widths << QFontMetrics(tag->font()).horizontalAdvance(t);
    }
    const QList<QPair<int, int>> cells = tagCells(widths);
    // Indexing cells by tag is valid because tagCells() appends one cell for every width it is
    // given.
    for (int i = 0; i < tags.size(); ++i)
        tagGrid->addWidget(tags.at(i), cells.at(i).first, cells.at(i).second, Qt::AlignCenter);
    tagRow->addLayout(tagGrid);
    tagRow->addStretch(1);
    col->addLayout(tagRow);

    if (!entry.description.isEmpty()) {
        QLabel* desc = label(entry.description, "DLong", true);
        desc->setAlignment(Qt::AlignCenter);
        col->addWidget(desc);
    }
    for (const PromoFeature& f : entry.features) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("FeatCard"));
        auto* fc = new QVBoxLayout(card);
        fc->setContentsMargins(12, 8, 12, 8);
        fc->setSpacing(2);
        fc->addWidget(label(f.title, "FeatTitle"));
        fc->addWidget(label(f.text, "FeatDesc", true));
        col->addWidget(card);
    }
    if (!entry.links.isEmpty()) {
        col->addSpacing(2);
        auto* links = new QHBoxLayout;
        links->setSpacing(4);
        links->addStretch(1);
        for (const PromoLink& l : entry.links) {
            auto* b = new QPushButton(l.label);
            b->setObjectName(QStringLiteral("DialogLinkBtn"));
            b->setCursor(Qt::PointingHandCursor);
            // Copied so that the slot doesn't refer to the caller's entry, which this constructor
            // receives by reference and doesn't own. The site URL below is copied for the same
            // reason.
            const PromoLink link = l;
            connect(b, &QPushButton::clicked, this, [link] {
                if (link.copies)
                    copyWithToast(link.target, QStringLiteral("Tessary"));
                else
                    QDesktopServices::openUrl(QUrl(link.target));
            });
            links->addWidget(b);
        }
        links->addStretch(1);
        col->addLayout(links);
    }
    // Absorbs leftover height when the content is short, so the blocks stay together at the top.
    col->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 10, 24, 14);
    bottom->addStretch(1);
    auto* closeBtn = new QPushButton(tr("关闭"));
    closeBtn->setObjectName(QStringLiteral("DialogGhostBtn"));
    closeBtn->setCursor(Qt::PointingHandCursor);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::close);
    bottom->addWidget(closeBtn);
    if (!entry.siteUrl.isEmpty()) {
        bottom->addSpacing(8);
        auto* site = new QPushButton(tr("访问主页"));
        site->setObjectName(QStringLiteral("DialogPrimaryBtn"));
        site->setCursor(Qt::PointingHandCursor);
        const QString url = entry.siteUrl;
        connect(site, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(QUrl(url)); });
        bottom->addWidget(site);
    }
    // Added to the outer layout, not the scroll body, so the buttons remain visible however far
    // the content is scrolled.
    root->addLayout(bottom);
}

}  // namespace tessary::promo
