// The tray menu's look: one style sheet in the theme's tokens, and line icons
// in the theme's colours, both applied again on every theme change.

#include "shell/trayservice.h"

#include "core/darkflag.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/qsstemplate.h"

#include <QAction>
#include <QMenu>

namespace tessary {

namespace {

// Qt's menu style-sheet rendering puts icons and check marks at the very left
// of the item's padding box and ignores padding given for them, so they are
// shifted with a relative `left` into one column.
constexpr char kMenuQss[] = R"(
QMenu {
    background-color: @surfaceRaised@;
    color: @textPrimary@;
    border: 1px solid @border@;
    border-radius: @radiusCard@px;
    padding-top: @spaceXs@px;
    padding-right: @spaceXs@px;
    padding-bottom: @spaceXs@px;
    padding-left: @spaceXs@px;
    font-size: @fontSmall@px;
    icon-size: @menuIconSize@px;
}
QMenu::item {
    background: transparent;
    color: @textPrimary@;
    min-height: @itemContentH@px;
    padding-top: @spaceXs@px;
    padding-right: @spaceXl@px;
    padding-bottom: @spaceXs@px;
    padding-left: @spaceMd@px;
    border-radius: @radiusSm@px;
}
QMenu::icon {
    left: @spaceSm@px;
}
QMenu::indicator {
    left: @spaceSm@px;
}
QMenu::item:selected {
    background-color: @accentSoft@;
    color: @brandBright@;
}
QMenu::item:disabled {
    color: @textDisabled@;
}
QMenu::separator {
    height: 1px;
    background-color: @border@;
    margin-top: @spaceXs@px;
    margin-right: @spaceSm@px;
    margin-bottom: @spaceXs@px;
    margin-left: @spaceSm@px;
}
)";

}  // namespace

QString TrayService::menuStyleSheet() const
{
    ui::QssTemplate tpl(kMenuQss);
    QString qss = tpl.fillTokens();
    qss.replace(QLatin1String("@itemContentH@"), QLatin1String("14"));
    qss.replace(QLatin1String("@menuIconSize@"), QLatin1String("14"));
    return qss;
}

void TrayService::applyMenuStyle()
{
    if (m_menu)
        m_menu->setStyleSheet(menuStyleSheet());
}

void TrayService::applyMenuIcons()
{
    if (!m_menu)
        return;
    const bool dark = ui::detail::darkFlag;
    const QColor normal = dark ? ui::Color::TextSecondary : ui::Light::TextSecondary;
    const QColor active = dark ? ui::Color::BrandBright : ui::Light::BrandHover;
    const QColor disabled = dark ? ui::Color::TextDisabled : ui::Light::TextDisabled;
    const QList<QAction*> rows = m_menu->findChildren<QAction*>();
    for (QAction* row : rows) {
        const QVariant kind = row->property(kIconKindProp);
        if (kind.isValid())
            row->setIcon(IconFactory::makeStateful(IconFactory::Kind(kind.toInt()), normal, active, disabled));
    }
}

}  // namespace tessary
