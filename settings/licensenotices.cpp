// The open-source acknowledgements as HTML and in their dialog.

#include "settings/licensenotices.h"

#include "ui/palette.h"
#include "ui/qsstemplate.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tessary::LicenseNotices {

namespace {

// Gives the free functions here one fixed translation context, which the translation files must
// use as well. Without a matching translation Qt returns the source text itself.
QString tr(const char* text)
{
    return QCoreApplication::translate("tessary::LicenseNotices", text);
}

QString withoutScheme(const QString& url)
{
    QString s = url;
    if (s.startsWith(QLatin1String("https://")))
        s.remove(0, 8);
    else if (s.startsWith(QLatin1String("http://")))
        s.remove(0, 7);
    return s;
}

// Escapes the address and the text, quotes included, so neither can end the attribute or the tag
// early. The colour goes in as it is and must be a plain CSS colour.
QString link(const QString& url, const QString& text, const QString& color)
{
    // One arg() call fills the three places in a single pass, so a percent sign followed by a
    // digit inside an address is not taken for a placeholder.
    return QStringLiteral("<a href=\"%1\" style=\"color:%3;\">%2</a>")
        .arg(url.toHtmlEscaped(), text.toHtmlEscaped(), color);
}

constexpr char kQtDownload[] = "https://www.qt.io/download-open-source";
constexpr char kLgpl3[] = "https://www.gnu.org/licenses/lgpl-3.0.html";
constexpr char kAgpl3[] = "https://www.gnu.org/licenses/agpl-3.0.html";
constexpr char kLgpl21[] = "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html";
constexpr char kApache2[] = "https://www.apache.org/licenses/LICENSE-2.0";
constexpr char kZxing[] = "https://github.com/zxing-cpp/zxing-cpp";
constexpr char kLibsecret[] = "https://gitlab.gnome.org/GNOME/libsecret";
constexpr char kSqlite[] = "https://www.sqlite.org/copyright.html";
constexpr char kLucide[] = "https://github.com/lucide-icons/lucide";
constexpr char kTesseract[] = "https://github.com/tesseract-ocr/tesseract";
constexpr char kLeptonica[] = "https://github.com/DanBloomberg/leptonica";

}  // namespace

QString gifskiRepo()
{
    return QStringLiteral("https://github.com/ImageOptim/gifski");
}

// The version goes into the path as given, with no prefix added: "1.2.3" ends in
// "/releases/tag/1.2.3". It must therefore be spelled like the release tag.
QString gifskiSourceUrl(const QString& version)
{
    if (version.isEmpty())
        return gifskiRepo();
    return gifskiRepo() + QStringLiteral("/releases/tag/") + version;
}

// Built from the same repository address as the link target, so the two stay in step: "1.2.3"
// gives "github.com/ImageOptim/gifski @ 1.2.3".
QString gifskiSourceLabel(const QString& version)
{
    const QString bare = withoutScheme(gifskiRepo());
    return version.isEmpty() ? bare : bare + QStringLiteral(" @ ") + version;
}

// Tries the folder beside the executable first, then the share folder next to the executable's
// own; the first that exists wins.
QString licensesFolder()
{
    const QString app = QCoreApplication::applicationDirPath();
    for (const QString& candidate :
         {app + QStringLiteral("/licenses"), app + QStringLiteral("/../share/tessary/licenses")}) {
        // A plain file named "licenses" does not count. Cleaning resolves the "..", so
        // "/usr/bin/../share/tessary/licenses" is returned as "/usr/share/tessary/licenses", fit
        // to be shown to the user.
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return {};
}

QString html(const QString& linkColor, const QString& mutedColor, const QString& gifskiVersion)
{
    const QString folder = licensesFolder();
    // The closing sentence depends on the search: with a folder found it names the path, otherwise
    // it speaks of the installation directory in general.
    const QString closing =
        folder.isEmpty() ? tr("以上许可证全文随安装包一并附于程序安装目录的 licenses 文件夹中。")
                         : tr("以上许可证全文在这台电脑的 %1 文件夹里。").arg(folder.toHtmlEscaped());
    // Makes the paragraph of one component. Name, licence and note are plain text and get escaped
    // here; the links must be finished markup from link(), as they are joined unescaped. An empty
    // note leaves no blank line.
    auto para = [&](const QString& name, const QString& licence, const QString& note, const QStringList& links) {
        QString p = QStringLiteral("<p><b>%1</b> — %2").arg(name.toHtmlEscaped(), licence.toHtmlEscaped());
        if (!note.isEmpty())
            p += QStringLiteral("<br>") + note.toHtmlEscaped();
        p += QStringLiteral("<br>") + links.join(QStringLiteral(" · ")) + QStringLiteral("</p>");
        return p;
    };
    const QString c = linkColor;
    QString body;
    body += QStringLiteral("<h3 style=\"margin-top:0;\">%1</h3>").arg(tr("开源软件声明").toHtmlEscaped());
    body += QStringLiteral("<p>%1</p>").arg(tr("Tessary 使用了以下第三方开源组件，谨此致谢。各组件版权归各自作者所有。").toHtmlEscaped());
    body += para(QStringLiteral("Qt 6"), QStringLiteral("GNU LGPL v3"),
                 tr("以动态链接方式使用，未修改 Qt 库本身；您有权依据 LGPL v3 替换相应 Qt 动态库。"),
                 {link(QLatin1String(kQtDownload), withoutScheme(QLatin1String(kQtDownload)), c),
                  link(QLatin1String(kLgpl3), QStringLiteral("LGPL-3.0"), c)});
    body += para(QStringLiteral("ZXing-C++"), QStringLiteral("Apache-2.0"), tr("动态链接，用于识别截图与钉图里的二维码和条码。"),
                 {link(QLatin1String(kZxing), withoutScheme(QLatin1String(kZxing)), c),
                  link(QLatin1String(kApache2), QStringLiteral("Apache-2.0"), c)});
    body += para(QStringLiteral("libsecret"), QStringLiteral("GNU LGPL v2.1+"),
                 tr("动态链接，用于把加密密钥存进桌面的密钥环。"),
                 {link(QLatin1String(kLibsecret), withoutScheme(QLatin1String(kLibsecret)), c),
                  link(QLatin1String(kLgpl21), QStringLiteral("LGPL-2.1"), c)});
    body += para(QStringLiteral("SQLite"), tr("公有领域"), tr("随 Qt 的 SQL 驱动使用，保存历史记录。"),
                 {link(QLatin1String(kSqlite), withoutScheme(QLatin1String(kSqlite)), c)});
    body += para(QStringLiteral("Lucide Icons"), QStringLiteral("ISC"), tr("界面图标的几何路径。"),
                 {link(QLatin1String(kLucide), withoutScheme(QLatin1String(kLucide)), c)});
    body += para(QStringLiteral("Tesseract OCR"), QStringLiteral("Apache-2.0"),
                 tr("本地文字识别引擎 tessary-ocr 动态链接它（还有 Leptonica，BSD 许可）。"),
                 {link(QLatin1String(kTesseract), withoutScheme(QLatin1String(kTesseract)), c),
                  link(QLatin1String(kLeptonica), withoutScheme(QLatin1String(kLeptonica)), c)});
    // The version goes to the address and to the label alike, so both name the same release;
    // without one both fall back to the repository.
    body += para(QStringLiteral("gifski"), QStringLiteral("GNU AGPL v3"),
                 tr("可选的外部程序，装了才会用：以独立可执行程序方式调用（未与本软件链接，也不随本软件分发），"
                    "用于高质量 GIF 编码；下方链接指向它的源码。"),
                 {link(gifskiSourceUrl(gifskiVersion), gifskiSourceLabel(gifskiVersion), c),
                  link(QLatin1String(kAgpl3), QStringLiteral("AGPL-3.0"), c)});
    body += QStringLiteral("<p style=\"color:%1;\">%2</p>").arg(mutedColor, closing.toHtmlEscaped());
    // The interface font, not a font of another platform.
    return QStringLiteral("<div style=\"font-size:13px; line-height:1.7;\">%1</div>").arg(body);
}

void showDialog(QWidget* parent, const QString& gifskiVersion)
{
    auto* dialog = new QDialog(parent);
    // The dialog is made anew on each call and deletes itself when closed; otherwise closed ones
    // would pile up under the parent. Nothing may touch it after exec() returns.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("开源许可声明"));
    dialog->resize(540, 480);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browser = new QTextBrowser(dialog);
    browser->setObjectName(QStringLiteral("LicenseNotice"));
    // Left on, this would make the browser load a clicked address into itself in place of the
    // notice. The click is still signalled, and the handler below passes the address to the
    // desktop.
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                     [](const QUrl& url) { QDesktopServices::openUrl(url); });
    browser->setStyleSheet(
        ui::QssTemplate("QTextBrowser{background:@surfaceBase@;color:@textPrimary@;border:none;padding:18px;}")
            .fillTokens());
    // name() yields the "#rrggbb" form, which html() can put into its style attributes without
    // escaping.
    browser->setHtml(html(ui::c(ui::Role::BrandPrimary).name(), ui::c(ui::Role::TextSecondary).name(), gifskiVersion));
    layout->addWidget(browser);
    dialog->exec();
}

}  // namespace tessary::LicenseNotices
