#include "mcp/setup/mcpguidance.h"

#include "mcp/setup/mcpsetup.h"
#include "mcp/setup/mcpsetup_p.h"

#include "core/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

#include <algorithm>

namespace tessary::mcpguidance {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// The body without any line that carries one of our markers: such a line
// would end or restart the block early the next time the file is read.
QString withoutMarkerLines(const QString& body)
{
    QStringList kept;
    for (const QString& line : body.split(QLatin1Char('\n'))) {
        if (line.contains(blockBegin()) || line.contains(blockEnd()))
            continue;
        kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

QString buildBlock(const QString& body, bool crlf)
{
    QString block = QStringLiteral("%1 v%2 -->\n%3\n%4")
                        .arg(blockBegin())
                        .arg(kBlockVersion)
                        .arg(withoutMarkerLines(QString(body).remove(QLatin1Char('\r'))).trimmed(),
                             blockEnd());
    if (crlf)
        block.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return block;
}

// The file's text when its bytes are UTF-8 that decode and encode back to
// exactly the same bytes (a leading byte-order mark is kept apart).
struct Decoded {
    bool ok = false;
    bool bom = false;
    QString text;
};

Decoded decodeRulesFile(const QByteArray& bytes)
{
    Decoded d;
    d.bom = bytes.startsWith(kBom);
    const QByteArray rest = d.bom ? bytes.mid(kBom.size()) : bytes;
    d.text = QString::fromUtf8(rest);
    d.ok = d.text.toUtf8() == rest;
    return d;
}

Target makeTarget(const QString& label, const QString& path, bool preselected)
{
    Target t;
    t.label = label;
    t.path = path;
    t.preselected = preselected;
    QFile f(path);
    const bool exists = QFileInfo::exists(path);
    if (exists && f.open(QIODevice::ReadOnly)) {
        const Decoded d = decodeRulesFile(f.readAll());
        // A file we would refuse to write counts as unreadable: no block, no text.
        if (!d.ok) {
            t.state = NoBlock;
            return t;
        }
        t.content = d.text;
    }
    t.state = detectState(t.content, exists);
    return t;
}

}  // namespace

QString blockBegin() { return QStringLiteral("<!-- TESSARY:GUIDANCE:BEGIN"); }

QString blockEnd() { return QStringLiteral("<!-- TESSARY:GUIDANCE:END -->"); }

BlockRange findBlock(const QString& text)
{
    BlockRange r;
    const QString begin = blockBegin();
    const QString end = blockEnd();
    const int first = text.indexOf(begin);
    if (first < 0)
        return r;
    const int endAt = text.indexOf(end, first + begin.size());
    if (endAt < 0)
        return r;
    // The nearest begin marker before the end marker; at least `first`.
    const int start = text.lastIndexOf(begin, endAt - begin.size());
    r.start = std::max(start, first);
    r.end = endAt + end.size();
    return r;
}

int detectState(const QString& content, bool exists)
{
    if (!exists)
        return Missing;
    const BlockRange b = findBlock(content);
    if (!b.found())
        return NoBlock;
    static const QRegularExpression version(QStringLiteral("^\\s*v(\\d+)"));
    const QRegularExpressionMatch m = version.match(content.mid(b.start + blockBegin().size()));
    if (!m.hasMatch())
        return Outdated;
    bool ok = false;
    const int v = m.captured(1).toInt(&ok);
    if (!ok || v < kBlockVersion)
        return Outdated;
    return Current;
}

QString merge(const QString& existing, const QString& body)
{
    // A file written with CRLF line ends gets its block in the same form; a
    // block already there keeps the line ends it has (a lone carriage return
    // at the end of the user's text and our line break after it are no CRLF
    // file, and writing again changes nothing).
    const BlockRange b = findBlock(existing);
    const QString lookedAt = b.found() ? existing.mid(b.start, b.end - b.start) : existing;
    const bool crlf = lookedAt.contains(QStringLiteral("\r\n"));
    const QString block = buildBlock(body, crlf);
    const QString nl = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    if (b.found())
        return existing.left(b.start) + block + existing.mid(b.end);
    if (existing.isEmpty())
        return block + nl;
    // Appended after the user's text as it is, white space at its end too:
    // what is added is a line break where the text has none, one empty line
    // where its last line holds something, and the block.
    QString text = existing;
    if (!text.endsWith(QLatin1Char('\n')))
        text += nl;
    const QString lastLine = text.left(text.size() - 1).section(QLatin1Char('\n'), -1);
    if (!lastLine.trimmed().isEmpty())
        text += nl;
    return text + block + nl;
}

QString suggestedBody(Kind kind)
{
    const QString name = mcpsetup::serverEntryName();
    QString intro;
    switch (kind) {
    case Kind::ClaudeCode:
        intro = QObject::tr("本段写在 Claude Code 的全局记忆 `CLAUDE.md`,对所有项目生效。"
                            "Tessary 的工具以 `mcp__%1__` 前缀出现。")
                    .arg(name);
        break;
    case Kind::Codex:
        intro = QObject::tr("本段写在 Codex 的全局指令 `AGENTS.md`。工具名形如 `%1_click`,"
                            "若被收进工具搜索里,用「tessary screenshot」「tessary click」检索取用。")
                    .arg(name);
        break;
    case Kind::Cursor:
        intro = QObject::tr("本段放到 Cursor 的**项目根** `AGENTS.md`,或 `.cursor/rules/` 下。"
                            "Tessary 的工具以 `mcp__%1__` 前缀出现。")
                    .arg(name);
        break;
    }
    // Only what this desktop does: no UI elements, typing, keys, dragging,
    // window switching or background desktop here, so the rules never send
    // the model to a tool that is not listed.
    const QString body = QObject::tr(
        "# Tessary 截图与桌面操作 · AI 使用规则(由 Tessary 自动写入,勿手改本区块内部)\n"
        "\n"
        "你已接入 **Tessary**(本机截图 / 标注 / 桌面自动化工具)的 MCP 服务。%1\n"
        "\n"
        "## 何时主动用 + 边界\n"
        "\n"
        "用户让你看屏幕、问当前是什么窗口、要截图或找以前的截图时,直接调用工具,不要反问「要不要截图」。\n"
        "\n"
        "范围是屏幕和桌面程序,不是网页:打开网站或看网页优先交给浏览器 MCP(例如 `browser_open`);"
        "只有当前对话里没有浏览器 MCP,或用户明确要用 Chrome / 系统浏览器时,才用 `launch_app` 打开网址。\n"
        "\n"
        "## 铁律一:先找到再点,绝不猜坐标\n"
        "\n"
        "本机(Linux / X11)没有可查询的界面元素,也不能输入文字、按键、拖动或切换窗口,这些工具不在清单里。"
        "要点带字的控件,先用 `find_ocr_text` 找到那几个字,再用 `click_ocr_text` 点它;"
        "没有字的控件,先用 `screenshot_active_window` 或 `screenshot_window` 看清它在哪,"
        "再用 `click` 加 `origin: \"active_window\"` 点击。需要用户打字时,请用户自己来。\n"
        "\n"
        "## 铁律二:动完必须回读确认\n"
        "\n"
        "点击或滚动之后,先调 `wait_for_ui_idle` 等界面稳定,再截图回读,"
        "以看到的结果判断成败,绝不以工具报告「已执行」为准。\n");
    return body.arg(intro);
}

QList<Target> discoverTargets(Kind kind)
{
    QList<Target> out;
    if (kind != Kind::ClaudeCode && kind != Kind::Codex)
        return out;
    const bool dev = mcpsetup::isDevBuild();
    const bool claude = kind == Kind::ClaudeCode;
    const QString home = QDir::homePath();
    const QString file = claude ? QStringLiteral("CLAUDE.md") : QStringLiteral("AGENTS.md");
    const QString base = claude ? QStringLiteral(".claude") : QStringLiteral(".codex");
    const QString defaultDir = dev ? base + QStringLiteral("-dev") : base;
    out << makeTarget(dev ? QObject::tr("开发环境（默认）") : QObject::tr("本地生产环境（全局）"),
                      QDir::toNativeSeparators(home + QLatin1Char('/') + defaultDir + QLatin1Char('/') + file),
                      true);

    const QRegularExpression instance(QStringLiteral("^\\%1-%2instance-(\\d+)$")
                                          .arg(base, dev ? QStringLiteral("dev-") : QString()));
    QList<QPair<int, QString>> found;
    const QStringList names = QDir(home).entryList({base + QStringLiteral("-*")},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& dir : names) {
        const QRegularExpressionMatch m = instance.match(dir);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        int n = m.captured(1).toInt(&ok);
        if (!ok)
            n = 0;
        found.append({n, dir});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [n, dir] : found)
        out << makeTarget((dev ? QObject::tr("开发实例 %1") : QObject::tr("实例 %1")).arg(n),
                          QDir::toNativeSeparators(home + QLatin1Char('/') + dir + QLatin1Char('/') + file),
                          false);
    return out;
}

bool isAllowedPath(Kind kind, const QString& path)
{
    if (kind == Kind::Cursor)
        return false;
    const QList<Target> targets = discoverTargets(kind);
    return std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.path == path; });
}

QString backupPathFor(const QString& path)
{
    return path + QStringLiteral(".tessary.bak");
}

bool apply(const QString& path, const QString& body, QString* errorOut, bool* backupMade)
{
    auto fail = [errorOut](const QString& message) {
        if (errorOut)
            *errorOut = message;
        return false;
    };
    if (backupMade)
        *backupMade = false;

    // A symbolic link is written through: the file it names is the rules file.
    const QString target = mcpsetup::resolveWriteTarget(path);
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return fail(QObject::tr("创建目录失败： %1").arg(folder));

    // Read as bytes: a text-mode read would drop the carriage returns of CRLF
    // lines, and the byte-order mark is kept apart and written back.
    Decoded existing;
    existing.ok = true;
    if (targetInfo.exists()) {
        QFile in(target);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QObject::tr("读取失败： %1").arg(in.errorString()));
        const QByteArray bytes = in.readAll();
        in.close();
        existing = decodeRulesFile(bytes);
        if (!existing.ok)
            return fail(QObject::tr("读取失败： %1").arg(QObject::tr("文件不是有效的 UTF-8 文本，未作改动")));
        if (!bytes.isEmpty()) {
            // The copy has the original's mode, never wider.
            QString why;
            if (!atomicfile::writeFile(backupPathFor(path), bytes, &why, targetInfo.permissions()))
                return fail(QObject::tr("备份失败，未写入： %1").arg(why));
            if (backupMade)
                *backupMade = true;
        }
    }

    QByteArray bytes = merge(existing.text, body).toUtf8();
    if (existing.bom)
        bytes.prepend(kBom);
    QString why;
    if (!mcpsetup::writeFileAtomically(target, bytes, &why))
        return fail(QObject::tr("写入失败： %1").arg(why));
    return true;
}

}  // namespace tessary::mcpguidance
