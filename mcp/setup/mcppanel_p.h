#pragma once

// Small pieces the MCP page's cards share: the state chip of a client, the
// themed button icon, the monospace path label and the state dot.

#include "mcp/setup/mcpsetup.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"

#include <QLabel>
#include <QWidget>

class QPushButton;

namespace tessary::mcppanel {

struct Chip {
    ui::Role role = ui::Role::TextDisabled;
    QString text;
};

Chip chipFor(mcpsetup::IntegrationStatus status, bool folderMissing);

// Icon in the on-brand text colour or the primary text colour, remade on
// every theme change.
void setBtnIcon(QPushButton* button, IconFactory::Kind kind, bool onBrand);

// A selectable, wrapping monospace label showing `text` literally.
QLabel* makeMonoPath(const QString& text);

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent = nullptr) : QWidget(parent) {}
    ui::Role m_role = ui::Role::TextDisabled;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessary::mcppanel
