/*
 * Ties the program into an XDG desktop: starting with the session, opening image files and showing
 * files in the file manager. The first two write or delete a .desktop entry and read it back to
 * answer questions, so their state lives on disk, not in memory. Both put the program path through
 * desktopExecProgram(), and the autostart check relies on getting the same text again. Registering
 * images writes the entry first and runs the desktop tools afterwards, so a missing tool leaves
 * the entry in place. The elevation functions only report that they are not supported.
 */
#include "core/desktopintegration.h"

#include "core/identity.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tessary {

namespace {

// Several extensions can share one type, as .jpg and .jpeg do. The desktop knows only types, so
// choosing one of such a pair registers both.
struct ImageType {
    // Lower case with the dot, as imageMimeTypeForExtension() compares it exactly after bringing
    // its input into that form.
    const char* extension;
    const char* mimeType;
};

// Offered extensions in order, with the MIME type each one registers.
constexpr ImageType kImageTypes[] = {
    {".png", "image/png"},   {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
    {".bmp", "image/bmp"},   {".gif", "image/gif"},  {".webp", "image/webp"},
    {".tif", "image/tiff"},  {".tiff", "image/tiff"},
};

// The desktop tools normally answer at once; the limit only keeps a hung tool
// from freezing the settings page for good.
constexpr int kToolTimeoutMs = 30000;

QString programPath()
{
    return QCoreApplication::applicationFilePath();
}

bool ensureFolder(const QString& dir)
{
    // True also when the folder already exists; missing parents are made too.
    return QDir().mkpath(dir);
}

// Replaces the whole file. error must not be null and is set only on failure.
bool writeText(const QString& path, const QString& text, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        *error = f.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size()) {
        *error = f.errorString();
        return false;
    }
    // QFile buffers what it is given, so a full disk may show only when the buffer is flushed.
    if (!f.flush()) {
        *error = f.errorString();
        return false;
    }
    f.close();
    return true;
}

// NotStarted mostly means that the tool is not installed, which callers word differently. Failed
// covers a nonzero exit code, a crash and a timeout.
enum class ToolOutcome { Ok, NotStarted, Failed };

// Blocks the caller until the tool ends or the limits run out. A tool that exits with 3 gives
// Failed and 3; one that crashes or hangs gives Failed and leaves the code at -1.
ToolOutcome runTool(const QString& program, const QStringList& args, int* exitCode)
{
    *exitCode = -1;
    QProcess p;
    // The tool's error text goes to this program's own stderr; its normal output is dropped by the
    // next line.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(kToolTimeoutMs))
        return ToolOutcome::NotStarted;
    // Ends the tool's standard input, so one that tries to read from it gets end of file and does
    // not wait.
    p.closeWriteChannel();
    if (!p.waitForFinished(kToolTimeoutMs)) {
        p.kill();
        // Gives the killed process time to end before p is destroyed, which QProcess does not want
        // while it still runs.
        p.waitForFinished(2000);
        return ToolOutcome::Failed;
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return ToolOutcome::Failed;
    *exitCode = p.exitCode();
    return *exitCode == 0 ? ToolOutcome::Ok : ToolOutcome::Failed;
}

QString applicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

// ok tells an empty file from one that could not be opened; both give an empty string.
QString readUtf8(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly | QIODevice::Text);
    return *ok ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// ---------------------------------------------------------------- detail

namespace detail {

// A development instance has its own file name, so switching its entries on or off leaves those of
// the installed program alone. Autostart and file association use the same name in different
// folders.
QString desktopEntryFileName()
{
    return identity::isDevInstance() ? QStringLiteral("tessary-dev.desktop")
                                     : QStringLiteral("tessary.desktop");
}

// Gives the program part of an Exec line, quotes included. /opt/a b/50% becomes "/opt/a b/50%%".
// /opt/$x becomes "/opt/\$x" in the first pass and "/opt/\\$x" in the second.
QString desktopExecProgram(const QString& programPath)
{
    // Quoting rule first: inside double quotes ", `, $ and \ take a backslash;
    // a literal % is written %% (field codes are expanded inside quotes too).
    QString quoted;
    quoted.reserve(programPath.size() + 8);
    quoted += QLatin1Char('"');
    for (const QChar c : programPath) {
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted += QLatin1Char('\\');
            quoted += c;
            break;
        case '%':
            quoted += QStringLiteral("%%");
            break;
        default:
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');

    // Then the key file's own string escapes, which readers undo first.
    QString value;
    value.reserve(quoted.size() + 8);
    // Runs over the quoted text, because the backslashes added above must be doubled too: one
    // backslash in the path ends up as four. A line break in the path would otherwise end the Exec
    // line.
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

// Accepts "PNG", "png" and ".png" alike. An extension that is not in the table gives an empty
// string, which registerForImages() uses to leave it out.
QString imageMimeTypeForExtension(const QString& extension)
{
    QString ext = extension.trimmed().toLower();
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    for (const ImageType& t : kImageTypes) {
        if (ext == QLatin1String(t.extension))
            return QLatin1String(t.mimeType);
    }
    return {};
}

}  // namespace detail

// ---------------------------------------------------------------- AutoStart

namespace AutoStart {

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)
           + QStringLiteral("/autostart/") + detail::desktopEntryFileName();
}

bool isEnabled()
{
    bool ok = false;
    const QString text = readUtf8(entryPath(), &ok);
    // On only if the entry names this very program path. An entry written by a copy in another
    // folder reads as off, and setEnabled(true) then overwrites it with the current path.
    return ok && text.contains(detail::desktopExecProgram(programPath()), Qt::CaseSensitive);
}

bool setEnabled(bool on)
{
    const QString path = entryPath();
    if (!on) {
        // With no entry there is nothing to switch off, and that counts as success.
        if (QFile::exists(path)) {
            const bool removed = QFile::remove(path);
            qCInfo(txCore) << "AutoStart disabled · removed =" << removed << path;
            return removed;
        }
        qCInfo(txCore) << "AutoStart disabled · .desktop 不存在,无需删除";
        return true;
    }

    // The result is not needed: if the folder cannot be made, writeText() fails and reports it.
    ensureFolder(QFileInfo(path).absolutePath());
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tessary\n"
                                        "Exec=%1 --minimized\n"
                                        "X-GNOME-Autostart-enabled=true\n"
                                        "Hidden=false\n")
                             .arg(detail::desktopExecProgram(programPath()));
    QString error;
    if (!writeText(path, text, &error)) {
        qCWarning(txCore).noquote() << "AutoStart: 无法写入 autostart .desktop:" << path << error;
        return false;
    }
    qCInfo(txCore) << "AutoStart enabled · desktop =" << path;
    return true;
}

}  // namespace AutoStart

// ---------------------------------------------------------- FileAssociation

namespace FileAssociation {

// Empty when the system names no applications folder; callers must test for that before using the
// path.
QString entryPath()
{
    const QString dir = applicationsFolder();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + detail::desktopEntryFileName();
}

QStringList supportedExtensions()
{
    QStringList list;
    for (const ImageType& t : kImageTypes)
        list << QLatin1String(t.extension);
    return list;
}

// True only if the entry was written and xdg-mime accepted it as the default. After false the
// entry may still be there, and isRegistered() then says true.
bool registerForImages(const QStringList& extensions)
{
    const QString dir = applicationsFolder();
    if (dir.isEmpty()) {
        qCWarning(txCore) << "FileAssociation: ApplicationsLocation 为空,无法写 .desktop";
        return false;
    }

    // The MIME types of the chosen extensions, in the order they are offered.
    QStringList chosen;
    for (const QString& e : extensions) {
        const QString mime = detail::imageMimeTypeForExtension(e);
        if (!mime.isEmpty())
            chosen << mime;
    }
    QStringList mimeTypes;
    // Walking the table and not the request fixes the order and drops doubles: .jpeg, .png, .jpg
    // gives image/png, image/jpeg.
    for (const ImageType& t : kImageTypes) {
        const QString mime = QLatin1String(t.mimeType);
        if (chosen.contains(mime) && !mimeTypes.contains(mime))
            mimeTypes << mime;
    }
    if (mimeTypes.isEmpty()) {
        qCWarning(txCore) << "FileAssociation: 没有可注册的图片扩展名 ·" << extensions;
        return false;
    }

    if (!ensureFolder(dir)) {
        qCWarning(txCore) << "FileAssociation: 创建目录失败 ·" << dir;
        return false;
    }
    const QString path = dir + QLatin1Char('/') + detail::desktopEntryFileName();
    // Both values go into one arg() call, which does not search inserted text for place markers.
    // With two calls, the %2 inside a path like /opt/a%2 would be filled with the MIME list. "
    // --edit %f" is added after escaping, which would have doubled its % and made it plain text.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tessary\nExec=%1\n"
                                        "MimeType=%2\nNoDisplay=false\nIcon=tessary\n")
                             .arg(detail::desktopExecProgram(programPath()) + QStringLiteral(" --edit %f"),
                                  mimeTypes.join(QLatin1Char(';')) + QLatin1Char(';'));
    QString error;
    if (!writeText(path, text, &error)) {
        qCWarning(txCore) << "FileAssociation: 写 .desktop 失败 ·" << path << error;
        return false;
    }

    bool defaultSet = true;
    int code = -1;
    // xdg-mime takes the entry's file name, not its path, and looks for it in the applications
    // folders, so the entry has to be written before this.
    const ToolOutcome mime = runTool(QStringLiteral("xdg-mime"),
                                     QStringList{QStringLiteral("default"), detail::desktopEntryFileName()}
                                         + mimeTypes,
                                     &code);
    if (mime == ToolOutcome::NotStarted) {
        qCWarning(txCore) << "FileAssociation: 未找到 xdg-mime,跳过设默认(.desktop 已写入,部分成功)";
        defaultSet = false;
    } else if (mime == ToolOutcome::Failed) {
        qCWarning(txCore) << "FileAssociation: xdg-mime default 退出码非零 ·" << code;
        defaultSet = false;
    }

    // Refreshes the desktop's cache of types for this folder. A failure is logged but does not
    // change the result, which depends on the default alone.
    const ToolOutcome cache = runTool(QStringLiteral("update-desktop-database"), {dir}, &code);
    if (cache == ToolOutcome::NotStarted)
        qCInfo(txCore) << "FileAssociation: 未找到 update-desktop-database,跳过缓存刷新";
    else if (cache == ToolOutcome::Failed)
        qCWarning(txCore) << "FileAssociation: update-desktop-database 退出码非零 ·" << code;

    qCInfo(txCore) << "FileAssociation registered (XDG) ·" << path << "·"
                   << mimeTypes.join(QStringLiteral(", "));
    return defaultSet;
}

bool registerForImages()
{
    return registerForImages(supportedExtensions());
}

bool unregister()
{
    const QString path = entryPath();
    if (path.isEmpty() || !QFile::exists(path)) {
        qCInfo(txCore) << "FileAssociation: .desktop 不存在,无需 unregister ·" << path;
        return true;
    }
    if (!QFile::remove(path)) {
        qCWarning(txCore).noquote() << "FileAssociation: 删除 .desktop 失败 ·" << path;
        return false;
    }
    int code = -1;
    // The entry is already gone, so the outcome of the cache refresh is not looked at.
    runTool(QStringLiteral("update-desktop-database"), {applicationsFolder()}, &code);
    qCInfo(txCore) << "FileAssociation unregistered (XDG) ·" << path;
    return true;
}

bool isRegistered()
{
    const QString path = entryPath();
    // Goes by the file's presence alone; unlike AutoStart::isEnabled() it does not compare the
    // program path inside.
    return !path.isEmpty() && QFile::exists(path);
}

// Turns the stored types back into extensions, so the answer can be wider than the request:
// registering .jpg alone reads back as .jpg and .jpeg.
QStringList registeredExtensions()
{
    const QString path = entryPath();
    if (path.isEmpty())
        return {};
    bool ok = false;
    const QString text = readUtf8(path, &ok);
    if (!ok)
        return {};
    QStringList types;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("MimeType="))) {
            // The list ends with a semicolon, so a plain split would give an empty last part:
            // "image/png;image/jpeg;" has to yield two types.
            types = line.mid(int(qstrlen("MimeType="))).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            break;
        }
    }
    QStringList exts;
    for (const ImageType& t : kImageTypes) {
        if (types.contains(QLatin1String(t.mimeType)))
            exts << QLatin1String(t.extension);
    }
    return exts;
}

bool openSystemDefaultAppsSettings()
{
    // Opens nothing; a caller has to offer something else when it gets false.
    return false;
}

}  // namespace FileAssociation

// ------------------------------------------------------------------ reveal

QString newestFileIn(const QString& dir, const QStringList& nameFilters)
{
    if (dir.isEmpty())
        return {};
    const QDir d(dir);
    if (!d.exists())
        return {};
    // Sorted by modification time with the newest first. Subfolders are neither listed nor
    // searched.
    const QFileInfoList files = d.entryInfoList(nameFilters, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : files.first().absoluteFilePath();
}

namespace {
void openFolder(const QString& dir)
{
    // fromLocalFile() escapes the path, so a # or % in a folder name is not read as part of the
    // URL's syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}
}  // namespace

void revealFileInManager(const QString& path)
{
    if (path.isEmpty())
        return;
    // Opens the folder without selecting the file. Only the path is used, so the file itself need
    // not exist.
    openFolder(QFileInfo(path).absolutePath());
}

void revealNewestInDir(const QString& dir, const QStringList& nameFilters)
{
    if (dir.isEmpty())
        return;
    if (QDir(dir).exists()) {
        const QString newest = newestFileIn(dir, nameFilters);
        if (!newest.isEmpty())
            revealFileInManager(newest);
        else
            openFolder(dir);
        return;
    }
    // A missing folder is made first, so that there is something to open, for example before the
    // first file was saved there.
    QDir().mkpath(dir);
    openFolder(dir);
}

// --------------------------------------------------------------- Elevation

namespace Elevation {

bool isSupported()
{
    return false;
}

bool isRunningAsAdmin()
{
    return false;
}

// Starts nothing and ends nothing: the running process goes on, and the caller must be ready for
// false.
bool relaunchAsAdmin(const QStringList& args)
{
    Q_UNUSED(args);
    qCWarning(txCore) << "relaunchAsAdmin: not implemented on this platform";
    return false;
}

}  // namespace Elevation

}  // namespace tessary
