#pragma once

// The recommended-apps section at the end of the about tab: companion
// programs this build really works with on Linux, each a card that opens a
// detail dialog. The project's own addresses are build settings, empty by
// default; whatever needs an empty address is not shown.

#include "ui/framelessdialog.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

class QLabel;

namespace tessary::promo {

struct PromoStat {
    QString value;
    QString label;
};
struct PromoFeature {
    QString title;
    QString text;
};
struct PromoLink {
    QString label;
    QString target;
    bool copies = false;  // copy the target instead of opening it
};
struct PromoInfo {
    QString iconKey;
    QColor accent;
    QString name;
    QString subtitle;
    QString description;
    QList<PromoStat> stats;
    QStringList tags;
    QList<PromoFeature> features;
    QList<PromoLink> links;
    QString siteUrl;
};

// The entries in display order, built on every call.
QList<PromoInfo> promoApps();

// The section, a child of parent; null when there is nothing to recommend.
QWidget* buildSection(QWidget* parent);
// The project's addresses; empty unless the build sets them.
QString officialSiteUrl();
QString docsUrl();
QString downloadUrl();

QPixmap drawPromoIcon(const QString& iconKey, const QColor& color, int size);
QLabel* makeIconBadge(const PromoInfo& entry, int size);
void copyWithToast(const QString& value, const QString& title);
QFrame* makeSeparator();

// A frame that runs its action on a left press.
class ClickableCard : public QFrame {
    Q_OBJECT
public:
    explicit ClickableCard(std::function<void()> action, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_action;
};

class PromoDetailDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit PromoDetailDialog(const PromoInfo& entry, QWidget* parent = nullptr);

    // The tag flow's placement of n tags of the given text widths: (row, column) each.
    static QList<QPair<int, int>> tagCells(const QList<int>& widths);
};

}  // namespace tessary::promo
