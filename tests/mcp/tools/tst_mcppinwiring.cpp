// pin_shot in the program as the tray brings it up: the dispatcher's pin
// request reaches the pin manager, which opens a pin window with the shot's
// image, the origin "MCP pin_shot" and the default title; before the
// bring-up the tool answers that the GUI is needed.

#include "app/bringup.h"
#include "app/startupoptions.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/singleinstance.h"
#include "history/storageservice.h"
#include "mcp/tools/mcptools_families.h"
#include "mcp/mcptooldispatcher.h"
#include "pins/pinmanager.h"
#include "pins/pinwindow.h"
#include "tests/support/testenv.h"
#include "tests/support/trayhost.h"
#include "tests/support/windowwait.h"

#include <QDir>
#include <QJsonArray>
#include <QPainter>
#include <QTest>

#include <memory>

using namespace tessary;

namespace {

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(30, 90, 200));
    QPainter(&image).fillRect(w / 2, 0, w / 2, h / 2, Qt::yellow);
    return image;
}

QString text(const QJsonObject& result)
{
    return result.value(QStringLiteral("content")).toArray().first().toObject().value(QStringLiteral("text")).toString();
}

QJsonObject pinShot(qint64 id)
{
    return McpToolDispatcher::instance().dispatch(QStringLiteral("external_mcp"), QStringLiteral("pin_shot"),
                                                  QJsonObject{{QStringLiteral("id"), id}});
}

}  // namespace

class TestMcpPinWiring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_host.start());
    }

    void beforeBringUp()
    {
        mcptools::installBuiltinToolFamilies();
        McpToolDispatcher::instance().registerBuiltinTools();
        QVERIFY(!McpToolDispatcher::instance().pinShotConnected());
        QCOMPARE(text(pinShot(1)), QStringLiteral("pin_shot requires the Tessary GUI to be running (this MCP server "
                                                  "runs headless and cannot create desktop pins by itself)."));
    }

    void pinShotOpensAPin()
    {
        m_host.bringUp();
        PinManager* pins = m_host.app()->findChild<PinManager*>();
        QVERIFY(pins);
        QVERIFY(McpToolDispatcher::instance().pinShotConnected());

        const QString path = test::testHome() + QStringLiteral("/pin-me.png");
        QVERIFY(picture(120, 70).save(path));
        const qint64 id = StorageService::instance().insertShot(QPixmap::fromImage(picture(120, 70)), path,
                                                                QStringLiteral("test"), QStringLiteral("screenshot"));
        QVERIFY(id > 0);
        const int before = pins->pinCount();
        QCOMPARE(text(pinShot(id)), QStringLiteral("Pinned shot id=%1 (120x70) to desktop").arg(id));
        // The pin exists when the tool has answered.
        QCOMPARE(pins->pinCount(), before + 1);
        PinWindow* pin = pins->pins().last();
        QCOMPARE(pin->origin(), QStringLiteral("MCP pin_shot"));
        QCOMPARE(pin->title(), QString());
        QCOMPARE(pin->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), picture(120, 70));
        QVERIFY(test::waitExposed(pin));

        // A shot that does not exist opens nothing.
        QCOMPARE(text(pinShot(987654321)), QStringLiteral("Shot not found: id=987654321"));
        QCOMPARE(pins->pinCount(), before + 1);
        pins->closeAll(true);
    }

private:
    test::TrayHost m_host{"tst_mcppinwiring"};
};

TESSARY_TEST_MAIN_NOAPP(TestMcpPinWiring)
#include "tst_mcppinwiring.moc"
