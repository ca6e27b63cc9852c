// The OCR text tools end to end: an xterm shows known words; its picture is
// import's (this desktop has no single-window capture of its own, so the
// desktop seam hands it in), and the program's own OCR hook runs the local
// Tesseract engine. The double click on one word is checked through the
// selection xterm makes of it.
#include "app/mcphookwiring.h"
#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/mcptools_common.h"
#include "mcp/tools/mcptools_desktop.h"
#include "tests/mcp/tools/toolstest.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testenv.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace tessary;
using namespace tessary::toolstest;
namespace desktop = tessary::mcptools::desktop;

namespace {

const QString kTitle = QStringLiteral("OcrRoadWords");
const QStringList kWords{QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")};

QString output(const QString& program, const QStringList& args)
{
    QByteArray out;
    test::runProgram(program, args, &out, nullptr, 30000);
    return QString::fromUtf8(out).trimmed();
}

}  // namespace

class TestMcpOcrRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void findListsWordsInsideTheirBoxes();
    void doubleClickSelectsThatWord();

private:
    // The program folder with the real engine, tessary-ocr, in it.
    std::unique_ptr<test::OcrAppDir> m_app;
    QProcess m_xterm;
    QString m_windowId;
    QRect m_geometry;  // the xterm's client area on the desktop, as xwininfo says
};

void TestMcpOcrRoad::initTestCase()
{
    m_app = std::make_unique<test::OcrAppDir>();
    QVERIFY(!m_app->placeRealEngine().isEmpty());
    ConfigManager& c = ConfigManager::instance();
    c.load();
    StorageService::instance().initialize();
    c.setOcrEngine(QStringLiteral("local"));
    c.setMcpAllowAutomation(true);
    c.setMcpAutomationAlwaysAllow(true);
    c.setMcpAllowScreenshot(true);
    {
        // Nothing drawn over the words while they are clicked.
        QSettings ini(c.filePath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("ai/mcpShowActionOverlay"), false);
    }
    mcptools::installBuiltinToolFamilies();
    McpToolDispatcher::instance().registerBuiltinTools();
    userAway();
    wireMcpHooks();
    QVERIFY(mcptools::ocrHook());

    // Large black-on-white words, two spaces apart, one line each.
    m_xterm.start(QStringLiteral("xterm"),
                  {QStringLiteral("-title"), kTitle, QStringLiteral("-fa"), QStringLiteral("DejaVu Sans Mono"),
                   QStringLiteral("-fs"), QStringLiteral("28"), QStringLiteral("-geometry"), QStringLiteral("30x5+200+150"),
                   QStringLiteral("-bg"), QStringLiteral("white"), QStringLiteral("-fg"), QStringLiteral("black"),
                   QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("printf '\\n  %1\\n  %2\\n  %3'; stty -echo; sleep 600").arg(kWords[0], kWords[1], kWords[2])});
    QVERIFY(m_xterm.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!(m_windowId = test::xdotoolSearch({QStringLiteral("--name"), kTitle}).value(0)).isEmpty(),
                             test::scaledMs(15000));
    // Mapped, with its words drawn and nothing moving any more: two pictures
    // in a row alike, dark text on it, and the same place both times.
    QString info;
    QImage last;
    QString lastInfo;
    const auto drawn = [&] {
        info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_windowId});
        QByteArray png;
        test::runProgram(QStringLiteral("import"), {QStringLiteral("-window"), m_windowId, QStringLiteral("png:-")}, &png,
                         nullptr, 30000);
        const QImage now = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
        bool dark = false;
        for (int y = 0; y < now.height() && !dark; ++y) {
            for (int x = 0; x < now.width() && !dark; ++x)
                dark = qGray(now.pixel(x, y)) < 64;
        }
        const bool steady = info.contains(QLatin1String("IsViewable")) && dark && now == last && info == lastInfo;
        last = now;
        lastInfo = info;
        return steady;
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawn(), test::scaledMs(30000));
    auto field = [&](const char* name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    m_geometry = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    QVERIFY2(m_geometry.width() > 100, qPrintable(info));

    // The only stand-in: the window's picture, as import takes it.
    desktop::Seam s;
    const QString id = m_windowId;
    s.capture = [id](quint64, FrameConfidence*, FramePolicy) {
        QByteArray png;
        test::runProgram(QStringLiteral("import"), {QStringLiteral("-window"), id, QStringLiteral("png:-")}, &png,
                         nullptr, 30000);
        QPixmap p;
        p.loadFromData(png, "PNG");
        return p;
    };
    desktop::setSeam(s);
}

void TestMcpOcrRoad::cleanupTestCase()
{
    desktop::setSeam({});
    m_xterm.kill();
    m_xterm.waitForFinished(5000);
}

void TestMcpOcrRoad::findListsWordsInsideTheirBoxes()
{
    // The boxes as the engine gives them, to check the click points against.
    QPixmap picture = desktop::captureWindow(0, FramePolicy::ForDisplay).picture;
    QCOMPARE(picture.size(), m_geometry.size());
    QList<McpToolDispatcher::OcrTextBox> boxes;
    QString error;
    QVERIFY2(mcptools::ocrHook()(picture, &boxes, &error, 20000), qPrintable(error));

    for (const QString& word : kWords) {
        const QJsonObject r = call(QStringLiteral("find_ocr_text"), {{"title_contains", kTitle}, {"text", word}});
        const QString t = lastText(r);
        QVERIFY2(!isError(r), qPrintable(t));
        QVERIFY2(t.startsWith(QStringLiteral("1 OCR match(es) for \"%1\" in \"%2\":\n").arg(word, kTitle)), qPrintable(t));
        const QJsonArray hits = QJsonDocument::fromJson(t.mid(t.lastIndexOf(QStringLiteral("JSON: ")) + 6).toUtf8()).array();
        QCOMPARE(hits.size(), 1);
        const QJsonObject hit = hits.first().toObject();
        QVERIFY2(hit.value(QStringLiteral("text")).toString().contains(word, Qt::CaseInsensitive), qPrintable(t));
        const QPoint click(hit.value(QStringLiteral("clickX")).toInt(), hit.value(QStringLiteral("clickY")).toInt());
        bool inside = false;
        for (const McpToolDispatcher::OcrTextBox& b : boxes) {
            if (b.text.contains(word, Qt::CaseInsensitive))
                inside = b.rect.translated(m_geometry.topLeft()).contains(click);
        }
        QVERIFY2(inside, qPrintable(t));
    }
    const QJsonObject none = call(QStringLiteral("find_ocr_text"), {{"title_contains", kTitle}, {"text", "zebra"}});
    QCOMPARE(lastText(none), QStringLiteral("No OCR text matching \"zebra\" in window \"%1\".").arg(kTitle));
}

void TestMcpOcrRoad::doubleClickSelectsThatWord()
{
    const QJsonObject r =
        call(QStringLiteral("click_ocr_text"), {{"title_contains", kTitle}, {"text", kWords[1]}, {"double", true}});
    QVERIFY2(!isError(r), qPrintable(lastText(r)));
    QVERIFY2(lastText(r).startsWith(QStringLiteral("Double-clicked OCR text \"")), qPrintable(lastText(r)));
    QTRY_COMPARE_WITH_TIMEOUT(output(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                                QStringLiteral("primary")}),
                              kWords[1], 5000);
}

TESSARY_TEST_MAIN(TestMcpOcrRoad)
#include "tst_mcpocrroad.moc"
