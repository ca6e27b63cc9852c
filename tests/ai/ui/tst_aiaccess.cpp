// The AI settings' form pieces, the editor's number and time formats, the
// reason a preset with a required extra setting gives, and the provider
// picker's list, filter and choice.

#include "ai/aispec.h"
#include "ai/ui/aiaccess.h"
#include "ai/ui/aiproxycard.h"
#include "ai/ui/aiservicedialog.h"
#include "ai/ui/providerpicker.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "tests/support/apphost.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/button.h"
#include "ui/formrow.h"
#include "ui/switch.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace tessary::aiaccess;

namespace {

// Counts the style's polish calls on widgets.
class PolishCounter : public QProxyStyle {
public:
    int count = 0;
    void polish(QWidget* w) override
    {
        ++count;
        QProxyStyle::polish(w);
    }
    using QProxyStyle::polish;
};

}  // namespace

class TestAiAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_appHost.start(QStringLiteral("zh_CN"));
        QVERIFY2(aiprofile::Spec::instance().error.isEmpty(), qPrintable(aiprofile::Spec::instance().error));
    }

    void maskKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("masked");
        const QString b(8, QChar(0x2022));
        QTest::newRow("empty") << "" << b;
        QTest::newRow("8 units") << "sk-12345" << b;
        QTest::newRow("9 units") << "sk-123456" << b;
        QTest::newRow("19 units") << "sk-abcdefghijklmnop" << b;
        // From 20 units on, at most a quarter of the key shows.
        QTest::newRow("20 units") << "sk-abcdefghijklmnopq" << ("sk" + b + "pq");
        QTest::newRow("31 units") << "sk-abcdefghijklmnopqrstuvwxyz01" << ("sk-" + b + "z01");
        QTest::newRow("32 units") << "sk-abcdefghijklmnopqrstuvwxyz012" << ("sk-a" + b + "z012");
        QTest::newRow("51 units") << QString("sk-ant-" + QString(40, 'x') + "WXYZ") << ("sk-a" + b + "WXYZ");
    }
    void maskKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, masked);
        const QString shown = aiaccess::maskKey(key);
        QCOMPARE(shown, masked);
        const int visible = int(shown.size()) - 8;
        QVERIFY(visible * 4 <= key.size());
    }

    void shortTokens_data()
    {
        QTest::addColumn<quint32>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << "0";
        QTest::newRow("999") << 999u << "999";
        QTest::newRow("1000") << 1000u << "1K";
        QTest::newRow("1499") << 1499u << "1K";
        QTest::newRow("1500") << 1500u << "2K";
        QTest::newRow("128000") << 128000u << "128K";
        QTest::newRow("999999") << 999999u << "1000K";
        QTest::newRow("1000000") << 1000000u << "1M";
        QTest::newRow("2000000") << 2000000u << "2M";
        QTest::newRow("1048576") << 1048576u << "1049K";
        QTest::newRow("max") << 0xFFFFFFFFu << "4294967K";
    }
    void shortTokens()
    {
        QFETCH(quint32, n);
        QFETCH(QString, text);
        QCOMPARE(aiaccess::shortTokens(n), text);
    }

    void sourcesAndProtocols()
    {
        using S = aiprofile::LimitSource;
        QCOMPARE(limitSourceText(std::nullopt), QString("未知"));
        QCOMPARE(limitSourceText(S::User), QString("手动"));
        QCOMPARE(limitSourceText(S::Endpoint), QString("端点上报"));
        QCOMPARE(limitSourceText(S::Preset), QString("预置 · 可能过时"));
        QCOMPARE(limitSourceTone(std::nullopt), ui::Tone::Neutral);
        QCOMPARE(limitSourceTone(S::User), ui::Tone::Brand);
        QCOMPARE(limitSourceTone(S::Endpoint), ui::Tone::Success);
        QCOMPARE(limitSourceTone(S::Preset), ui::Tone::Neutral);
        QCOMPARE(protocolText("anthropic"), QString("Anthropic"));
        QCOMPARE(protocolTone("anthropic"), ui::Tone::Ai);
        for (const char* other : {"Anthropic", "openai", "custom", "openai_compatible", ""}) {
            QCOMPARE(protocolText(other), QString("OpenAI 兼容"));
            QCOMPARE(protocolTone(other), ui::Tone::Info);
        }
    }

    void fieldError()
    {
        QLineEdit edit;
        setFieldError(nullptr, true);  // nothing happens
        auto* counter = new PolishCounter;
        counter->setParent(&edit);
        edit.setStyle(counter);
        counter->count = 0;
        setFieldError(&edit, false);  // unchanged: no re-polish
        QCOMPARE(counter->count, 0);
        QVERIFY(!edit.property("aiError").isValid());
        setFieldError(&edit, true);
        QCOMPARE(edit.property("aiError").toBool(), true);
        const int afterMark = counter->count;
        QVERIFY(afterMark > 0);
        setFieldError(&edit, true);
        QCOMPARE(counter->count, afterMark);
        setFieldError(&edit, false);
        QCOMPARE(edit.property("aiError").toBool(), false);
    }

    void fixBox()
    {
        QWidget host;
        auto* fix = new FieldFix(&host);
        host.show();
        QVERIFY(fix->isHidden());
        fix->show(FieldFix::Tone::Danger, "first");
        fix->addAction(new QPushButton("old"));
        fix->show(FieldFix::Tone::Warning, "second");
        auto* fresh = new QPushButton("new");
        fix->addAction(fresh);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QPushButton*> buttons = fix->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first(), fresh);
        QCOMPARE(fix->text(), QString("second"));
        QVERIFY(fix->isVisible());
        QVERIFY(fix->styleSheet().contains(ui::hex(ui::c(ui::Role::Warning))));
        // A tone outside the four is drawn like Info.
        fix->show(FieldFix::Tone(9), "odd");
        QVERIFY(fix->styleSheet().contains(ui::hex(ui::c(ui::Role::Info))));
        fix->clear();
        QVERIFY(fix->isHidden());
        QVERIFY(fix->text().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(fix->findChildren<QPushButton*>().isEmpty());
    }

    void styleSheets()
    {
        const QString form = formQss();
        QVERIFY(form.contains("QLineEdit[aiError=\"true\"], QComboBox[aiError=\"true\"] { border: 1px solid "
                              + ui::hex(ui::c(ui::Role::Danger))));
        const QString dialog = dialogQss("AiServiceDialog");
        QVERIFY(dialog.startsWith("QDialog#AiServiceDialog {"));
        QVERIFY(dialog.endsWith(form));
        QVERIFY(dialog.contains("QFrame#AiDialogFoot"));
    }

    void parseTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");  // -1: no value
        QTest::newRow("plain") << "128000" << qint64(128000);
        QTest::newRow("grouped") << "1,048,576" << qint64(1048576);
        QTest::newRow("spaces") << " 8 192 " << qint64(8192);
        QTest::newRow("zero") << "0" << qint64(-1);
        QTest::newRow("commas only") << ",,," << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("max") << "4294967295" << qint64(4294967295LL);
        QTest::newRow("2^32") << "4294967296" << qint64(-1);
        QTest::newRow("suffix k") << "128k" << qint64(-1);
        QTest::newRow("sign") << "+5" << qint64(-1);
    }
    void parseTokens()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        const std::optional<quint32> v = aiaccess::parseTokens(text);
        if (value < 0)
            QVERIFY(!v);
        else
            QCOMPARE(qint64(v.value_or(0)), value);
    }

    void latency_data()
    {
        QTest::addColumn<quint32>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << "0 ms";
        QTest::newRow("999") << 999u << "999 ms";
        QTest::newRow("1000") << 1000u << "1.0 s";
        QTest::newRow("1234") << 1234u << "1.2 s";
    }
    void latency()
    {
        QFETCH(quint32, ms);
        QFETCH(QString, text);
        QCOMPARE(latencyText(ms), text);
    }

    // A preset that needs a setting the editor has no field for names it.
    void requiredExtraFieldReason()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString src = QStringLiteral(TESSARY_SOURCE_DIR "/resources/aispec");
        for (const QString& f : QDir(src).entryList(QDir::Files))
            QVERIFY(QFile::copy(src + "/" + f, dir.filePath(f)));
        QDir().mkpath(dir.filePath("conformance"));
        for (const QString& f : QDir(src + "/conformance").entryList(QDir::Files))
            QVERIFY(QFile::copy(src + "/conformance/" + f, dir.filePath("conformance/" + f)));
        QFile file(dir.filePath("presets.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray presets = root.value("presets").toArray();
        QString fieldKeyName;
        for (int i = 0; i < presets.size(); ++i) {
            QJsonObject p = presets.at(i).toObject();
            if (p.value("key").toString() != "deepseek")
                continue;
            p.insert("extraFields", QJsonArray{QJsonObject{{"key", "region"}, {"label", "区域"},
                                                           {"placeholder", "cn"}, {"required", true}}});
            presets[i] = p;
        }
        root.insert("presets", presets);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson());
        file.close();
        const aiprofile::Spec spec = aiprofile::Spec::loadFrom(dir.path());
        QVERIFY2(spec.error.isEmpty(), qPrintable(spec.error));
        QVERIFY(spec.presetByKey("deepseek"));
        QCOMPARE(spec.presetByKey("deepseek")->extraFields.size(), 1);
        const QString reason = missingExtraReason("deepseek", spec);
        QVERIFY(reason.contains("「区域」"));
        QVERIFY(missingExtraReason("moonshot", spec).isEmpty());
        QVERIFY(missingExtraReason("", spec).isEmpty());
        QVERIFY(missingExtraReason("deepseek", aiprofile::Spec::instance()).isEmpty());
    }

    void pickerShowsAndFallsBack()
    {
        ProviderPicker picker;
        QSignalSpy chosen(&picker, &ProviderPicker::presetChosen);
        QCOMPARE(picker.presetKey(), QString());
        QCOMPARE(picker.labelTextForTesting(), QString("选择服务商…"));
        QCOMPARE(picker.accessibleName(), QString("服务商：未选择"));
        picker.setPresetKey("no-such-preset");
        QCOMPARE(picker.presetKey(), aiprofile::kCustomPresetKey);
        picker.setPresetKey("anthropic_official");
        QCOMPARE(picker.presetKey(), QString("anthropic_official"));
        QCOMPARE(picker.findChild<ui::Badge*>()->text(), QString("Anthropic"));
        QCOMPARE(chosen.count(), 0);
        // Choosing what is shown emits nothing; another preset emits its key.
        picker.choose("anthropic_official");
        QCOMPARE(chosen.count(), 0);
        picker.choose("deepseek");
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QString("deepseek"));
    }

    void pickerFilters()
    {
        QWidget host;
        host.resize(300, 100);
        auto* picker = new ProviderPicker(&host);
        picker->setGeometry(10, 10, 200, 34);
        host.show();
        QVERIFY(test::waitExposed(&host));
        picker->openPopup();
        const QStringList all = picker->visibleKeysForTesting();
        QVERIFY(all.size() > 10);
        QVERIFY(all.contains(aiprofile::kCustomPresetKey));
        QCOMPARE(picker->popupForTesting()->width(), 440);
        QCOMPARE(picker->popupForTesting()->height(), 380);
        auto* list = picker->popupForTesting()->findChild<QListWidget*>("AiPickerList");
        QVERIFY(list);
        QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);  // a group row comes first
        // A part of the API host only.
        picker->openWithFilterForTesting("bigmodel");
        QCOMPARE(picker->visibleKeysForTesting(), QStringList{"zhipu"});
        QCOMPARE(list->count(), 2);
        // Nothing matches: Return chooses nothing and the popup stays.
        QSignalSpy chosen(picker, &ProviderPicker::presetChosen);
        picker->openWithFilterForTesting("zzzz-nothing");
        QVERIFY(picker->visibleKeysForTesting().isEmpty());
        QTest::keyClick(picker->popupForTesting()->findChild<QLineEdit*>("AiPickerSearch"), Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        QVERIFY(picker->popupForTesting()->isVisible());
        picker->openWithFilterForTesting("MOONSHOT");
        QTest::keyClick(picker->popupForTesting()->findChild<QLineEdit*>("AiPickerSearch"), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(picker->presetKey(), QString("moonshot"));
        QVERIFY(!picker->popupForTesting()->isVisible());
    }

    void pickerOpensAboveNearTheBottom()
    {
        QWidget host;
        host.setWindowFlag(Qt::FramelessWindowHint);
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        host.setGeometry(avail.left() + 50, avail.bottom() - 80, 300, 60);
        auto* picker = new ProviderPicker(&host);
        picker->setGeometry(0, 10, 600, 34);
        host.show();
        QVERIFY(test::waitExposed(&host));
        picker->openPopup();
        const QRect popup = picker->popupForTesting()->geometry();
        QCOMPARE(popup.width(), 600);
        QVERIFY2(popup.bottom() < picker->mapToGlobal(QPoint(0, 0)).y(), "the popup opens above the button");
    }


    // ---------------------------------------------------------- proxy card

    void proxyHostIsCleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host");
        QTest::newRow("scheme and slashes") << " http://proxy.lan// " << "proxy.lan";
        QTest::newRow("port stays in the host") << "socks5://127.0.0.1:7890/" << "127.0.0.1:7890";
        QTest::newRow("plain") << "10.0.0.2" << "10.0.0.2";
    }
    void proxyHostIsCleaned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        AiProxyCard card;
        card.partsForTesting().host->setText(typed);
        QCOMPARE(card.settings().host, host);
        card.partsForTesting().mode->setCurrentIndex(2);
        card.partsForTesting().port->setText("8080");
        card.save();
        QCOMPARE(ConfigManager::instance().networkProxy().host, host);
    }

    void proxyModesAndWarning()
    {
        ConfigManager& config = ConfigManager::instance();
        config.setNetworkProxyPassword(QString());
        ConfigManager::NetworkProxySettings stored;
        stored.mode = "bogus";
        stored.type = "SOCKS5";  // not an exact value
        stored.host = "h";
        stored.port = 0;
        config.setNetworkProxy(stored);
        AiProxyCard card;
        const auto w = card.partsForTesting();
        QCOMPARE(w.mode->currentIndex(), 0);
        QCOMPARE(w.type->currentData().toString(), QString("http"));
        QVERIFY(w.port->text().isEmpty());
        QVERIFY(!card.manualFieldsVisible());
        QVERIFY(w.modeRow->hintText().startsWith("读系统的代理设置"));
        card.save();
        QCOMPARE(config.networkProxy().mode, QString("system"));
        QCOMPARE(config.networkProxy().type, QString("http"));
        // Manual with a port of 0: the warning shows until host and port are usable.
        w.mode->setCurrentIndex(2);
        QVERIFY(card.manualFieldsVisible());
        QCOMPARE(w.modeRow->hintText(), QString("只对 Tessary 生效。"));
        QVERIFY(!w.warn->isHidden());
        QVERIFY(w.warn->text().startsWith("⚠ 主机和端口都要填"));
        w.port->setText("7890");
        QVERIFY(w.warn->isHidden());
        w.host->clear();
        QVERIFY(!w.warn->isHidden());
        w.host->setText("127.0.0.1");
        w.type->setCurrentIndex(1);
        w.user->setText("  me  ");
        // Direct keeps the manual values in the store.
        w.mode->setCurrentIndex(1);
        QCOMPARE(w.modeRow->hintText(), QString("所有请求直连，忽略系统代理。"));
        card.save();
        const ConfigManager::NetworkProxySettings now = config.networkProxy();
        QCOMPARE(now.mode, QString("none"));
        QCOMPARE(now.type, QString("socks5"));
        QCOMPARE(now.host, QString("127.0.0.1"));
        QCOMPARE(now.port, 7890);
        QCOMPARE(now.user, QString("me"));
    }

    void proxyPassword()
    {
        ConfigManager& config = ConfigManager::instance();
        AiProxyCard card;
        const auto w = card.partsForTesting();
        w.mode->setCurrentIndex(2);
        w.host->setText("127.0.0.1");
        w.port->setText("3128");
        w.user->clear();
        QVERIFY(!w.password->isEnabled());
        w.user->setText("me");
        QVERIFY(w.password->isEnabled());
        QCOMPARE(w.password->placeholderText(), QString("密码"));
        w.password->setText(" s3cret ");
        card.save();
        QCOMPARE(config.networkProxyPassword(), QString(" s3cret "));
        QVERIFY(w.password->text().isEmpty());
        QCOMPARE(w.password->placeholderText(), QString("留空 = 保留原密码"));
        card.save();  // an empty field keeps the stored password
        QCOMPARE(config.networkProxyPassword(), QString(" s3cret "));
        w.user->clear();
        card.save();  // no user: no password
        QVERIFY(config.networkProxyPassword().isEmpty());
        // The password is never written in the clear.
        for (const char* file : {"/config.ini", "/network-secrets.ini"}) {
            QFile f(Application::dataPath() + file);
            if (f.open(QIODevice::ReadOnly))
                QVERIFY(!f.readAll().contains("s3cret"));
        }
        // Unsaved edits go on load.
        w.host->setText("elsewhere");
        card.load();
        QCOMPARE(w.host->text(), QString("127.0.0.1"));
    }

private:
    test::AppHost m_appHost{"tst_aiaccess"};
};

TESSARY_TEST_MAIN_NOAPP(TestAiAccess)
#include "tst_aiaccess.moc"
