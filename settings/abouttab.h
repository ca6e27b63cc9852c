#pragma once

// The about tab: the drawn logo, the build facts with their copy, the update
// banner that follows the update service, the links, the table of the
// components this build contains or runs, the acknowledgements and the
// recommended companion programs. It holds no settings.

#include "settings/settingstab.h"

#include <QString>

class QLabel;

class QVBoxLayout;

namespace tessary {

class AboutTab : public SettingsTab {
    Q_OBJECT
public:
    struct BuildInfoRow {
        QString label;
        QString value;
    };
    static QList<BuildInfoRow> buildInfoRows();
    struct Component {
        QString name;
        QString version;
        QString licence;
        int tone;  // ui::Tone
        QString use;
        QString sourceUrl;
        QString sourceLabel;
    };
    // What this build contains or runs, with the versions it really has.
    static QList<Component> components();

    explicit AboutTab(QWidget* parent = nullptr, ui::Build build = ui::Build::Whole);

    void copyBuildInfoToClipboard();
    void refreshUpdateBanner();

Q_SIGNALS:
    void cheatsheetRequested();
    void mcpPageRequested();

protected:
    void fill() override {}
    bool write() override { return true; }

private:
    // The header, the build facts and the update card; the links; the
    // components and the companion programs.
    void buildIntro(QVBoxLayout* col);
    void buildLinks(QVBoxLayout* col);
    void buildComponents(QVBoxLayout* col);
    void refreshGifskiVersion();

    QWidget* m_updateBanner = nullptr;
    QWidget* m_componentCard = nullptr;
    QLabel* m_gifskiVersionLabel = nullptr;
    QLabel* m_logoLabel = nullptr;
};

}  // namespace tessary
