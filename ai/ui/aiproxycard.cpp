/*
 * Lets the user choose between the system proxy, a direct connection and a manual proxy, and moves
 * that choice between the widgets and ConfigManager. load() fills the fields, each edit runs
 * refresh(), which adapts hints, visibility and the warning, and save() writes the values back.
 * settings() is the single place where raw input becomes clean values, so the warning and the
 * saved data rest on the same reading. The password takes a separate path: it is never shown, only
 * whether one is stored.
 */
#include "ai/ui/aiproxycard.h"

#include "ui/formrow.h"
#include "ui/palette.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tessary::aiaccess {

namespace {

// The position here is the segment's index, so this order must match the order of the addItem()
// calls. refresh() also relies on 1 being direct and 2 being manual.
const char* const kModes[] = {"system", "none", "manual"};

// The layout is a QHBoxLayout, which the callers count on when they cast layout() to set
// stretches.
QWidget* strip(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    return w;
}

}  // namespace

AiProxyCard::AiProxyCard(QWidget* parent) : ui::Card(parent)
{
    setHeader(tr("网络代理"),
              tr("AI 请求、获取模型、检查更新和上传都走这里的代理 · 点底部「应用」后保存 · 不会改动系统自己的代理设置"),
              HeadNote::Below);
    m_mode = new ui::Segment(this);
    m_mode->addItem(tr("跟随系统"), std::nullopt, "proxy-system");
    m_mode->addItem(tr("直连"), std::nullopt, "proxy-none");
    m_mode->addItem(tr("手动"), std::nullopt, "proxy-manual");
    m_mode->itemAt(0)->setObjectName(QStringLiteral("proxy-system"));
    m_mode->itemAt(1)->setObjectName(QStringLiteral("proxy-none"));
    m_mode->itemAt(2)->setObjectName(QStringLiteral("proxy-manual"));
    m_modeRow = new ui::FormRow(tr("代理模式"), QString(), this);
    m_modeRow->setDivider(false);
    m_modeRow->addControl(m_mode);
    body()->addWidget(m_modeRow);

    m_manual = new QWidget(this);
    auto* manual = new QVBoxLayout(m_manual);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->setSpacing(0);

    auto* typeRow = new ui::FormRow(tr("类型"), tr("Clash / v2rayN 这类工具两种都开，选哪个都行；公司代理多是 HTTP。"), m_manual);
    m_type = new QComboBox(typeRow);
    m_type->addItem(QStringLiteral("HTTP"), QStringLiteral("http"));
    m_type->addItem(QStringLiteral("SOCKS5"), QStringLiteral("socks5"));
    m_type->setAccessibleName(tr("代理类型"));
    typeRow->addControl(m_type);
    manual->addWidget(typeRow);

    auto* addressRow = new ui::FormRow(tr("地址"), tr("主机名或 IP，不要带 http:// 前缀。"), m_manual);
    QWidget* address = strip(addressRow);
    m_host = new QLineEdit(address);
    m_host->setPlaceholderText(QStringLiteral("127.0.0.1"));
    m_host->setAccessibleName(tr("代理主机"));
    address->layout()->addWidget(m_host);
    static_cast<QHBoxLayout*>(address->layout())->setStretch(0, 1);
    address->layout()->addWidget(new QLabel(QStringLiteral(":"), address));
    m_port = new QLineEdit(address);
    m_port->setFixedWidth(88);
    // The validator does not keep out unfinished input such as an empty field, and textChanged
    // reports that too. refresh() therefore tests the range again.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_port->setPlaceholderText(QStringLiteral("7890"));
    m_port->setAccessibleName(tr("代理端口"));
    address->layout()->addWidget(m_port);
    addressRow->addControl(address);
    manual->addWidget(addressRow);

    auto* authRow = new ui::FormRow(tr("认证（可选）"), tr("密码与 AI 密钥一样用系统加密单独存放，不进 config.ini。"), m_manual);
    QWidget* auth = strip(authRow);
    m_user = new QLineEdit(auth);
    m_user->setPlaceholderText(tr("用户名"));
    m_user->setAccessibleName(tr("代理用户名"));
    m_password = new QLineEdit(auth);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(tr("代理密码"));
    static_cast<QHBoxLayout*>(auth->layout())->addWidget(m_user, 1);
    static_cast<QHBoxLayout*>(auth->layout())->addWidget(m_password, 1);
    authRow->addControl(auth);
    manual->addWidget(authRow);

    m_warn = new QLabel(m_manual);
    m_warn->setObjectName(QStringLiteral("AiProxyWarn"));
    m_warn->setWordWrap(true);
    manual->addWidget(m_warn);
    body()->addWidget(m_manual);

    connect(m_mode, &ui::Segment::currentIndexChanged, this, [this] { refresh(); });
    connect(m_host, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_port, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_user, &QLineEdit::textChanged, this, [this] { refresh(); });
    ui::subscribeTheme(this, [this] { applyTheme(); });
    applyTheme();
    // Comes last because it ends in refresh(), which uses the mode row, the manual fields and the
    // warning label.
    load();
}

// Reads the fields in every mode, so saving "direct" still keeps the manual address for later. The
// password is not part of the result.
ConfigManager::NetworkProxySettings AiProxyCard::settings() const
{
    ConfigManager::NetworkProxySettings s;
    // No selection gives index -1, which becomes 0 and so "system".
    const int index = qBound(0, m_mode->currentIndex(), 2);
    s.mode = QString::fromLatin1(kModes[index]);
    s.type = m_type->currentData().toString();
    QString host = m_host->text().trimmed();
    const int scheme = int(host.indexOf(QLatin1String("://")));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    s.host = host;
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok, 10);
    // 0 stands for a missing or unreadable port; load() shows it as an empty field.
    s.port = ok ? port : 0;
    s.user = m_user->text().trimmed();
    return s;
}

bool AiProxyCard::manualFieldsVisible() const
{
    // Asks for the widget's own hidden state, so the answer holds even while the card is not on
    // screen.
    return !m_manual->isHidden();
}

void AiProxyCard::refresh()
{
    const int index = m_mode->currentIndex();
    m_manual->setVisible(index == 2);
    if (index == 1)
        m_modeRow->setHint(tr("所有请求直连，忽略系统代理。"));
    else if (index == 2)
        m_modeRow->setHint(tr("只对 Tessary 生效。"));
    else
        m_modeRow->setHint(tr("读系统的代理设置（含 PAC 自动配置脚本）。开了 Clash 等工具的「系统代理」时选这个就行。"));
    m_password->setPlaceholderText(m_hasSavedPassword ? tr("留空 = 保留原密码") : tr("密码"));
    // A password counts only together with a user name; save() follows the same rule.
    m_password->setEnabled(!m_user->text().trimmed().isEmpty());
    const ConfigManager::NetworkProxySettings s = settings();
    if (index == 2 && (s.host.isEmpty() || s.port < 1 || s.port > 65535)) {
        m_warn->setText(tr("⚠ 主机和端口都要填 —— 填不全时保存后按直连处理。"));
        m_warn->show();
    } else {
        m_warn->clear();
        m_warn->hide();
    }
}

void AiProxyCard::load()
{
    ConfigManager& config = ConfigManager::instance();
    const ConfigManager::NetworkProxySettings s = config.networkProxy();
    // A stored mode that matches none of the three falls back to index 0, the system proxy; an
    // unknown type likewise falls back to HTTP.
    int index = 0;
    for (int i = 0; i < 3; ++i) {
        if (s.mode == QLatin1String(kModes[i]))
            index = i;
    }
    m_mode->setCurrentIndex(index);
    const int type = m_type->findData(s.type);
    m_type->setCurrentIndex(type >= 0 ? type : 0);
    m_host->setText(s.host);
    m_port->setText(s.port > 0 ? QString::number(s.port) : QString());
    m_user->setText(s.user);
    m_password->clear();
    m_hasSavedPassword = !config.networkProxyPassword().isEmpty();
    // The setters above may already have run refresh() with the old password flag. This call shows
    // the final state.
    refresh();
}

void AiProxyCard::save()
{
    ConfigManager& config = ConfigManager::instance();
    const ConfigManager::NetworkProxySettings s = settings();
    // With a user name, an empty password field leaves the stored password alone and a filled one
    // replaces it. Without a user name, an empty password is written.
    if (!s.user.isEmpty()) {
        if (!m_password->text().isEmpty())
            config.setNetworkProxyPassword(m_password->text());
    } else {
        config.setNetworkProxyPassword(QString());
    }
    config.setNetworkProxy(s);
    // Read back from the store rather than assumed, so the placeholder shows what was really kept.
    // The typed password is then removed from the field.
    m_hasSavedPassword = !config.networkProxyPassword().isEmpty();
    m_password->clear();
    refresh();
}

void AiProxyCard::applyTheme()
{
    m_warn->setStyleSheet(QStringLiteral("QLabel#AiProxyWarn { color: %1; font-size: %2px; padding: 8px 0 0 0; background: transparent; }")
                              .arg(ui::hex(ui::c(ui::Role::Warning)))
                              .arg(12));
}

}  // namespace tessary::aiaccess
