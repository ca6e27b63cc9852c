// The generated window of Qt widgets: a settings window with a list of
// sections, group boxes of labelled fields, check boxes, radio buttons,
// combo and spin boxes, and a row of buttons, in the Fusion style with a
// light or dark palette. Its texts are the messages of the machine's own
// programs.

#include "tests/support/ocrcorpus.h"
#include "tests/support/ocrcorpus_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <memory>

namespace tessary::test::ocrcorpus {

namespace {

// setColor() without a colour group sets the active, inactive and disabled colours alike, so the
// window looks the same whether or not it has the focus. The roles are set here so that the
// desktop's own theme does not decide them.
QPalette palette(bool dark)
{
    QPalette p;
    const QColor window = dark ? QColor(0x2b2b2b) : QColor(0xefefef);
    const QColor base = dark ? QColor(0x1e1e1e) : QColor(0xffffff);
    const QColor text = dark ? QColor(0xe6e6e6) : QColor(0x1a1a1a);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, dark ? QColor(0x3a3a3a) : QColor(0xf6f6f6));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, dark ? QColor(0x2f65ca) : QColor(0x308cc6));
    p.setColor(QPalette::HighlightedText, QColor(0xffffff));
    p.setColor(QPalette::PlaceholderText, dark ? QColor(0x8a8a8a) : QColor(0x808080));
    p.setColor(QPalette::Mid, dark ? QColor(0x505050) : QColor(0xb8b8b8));
    p.setColor(QPalette::Dark, dark ? QColor(0x202020) : QColor(0x9f9f9f));
    p.setColor(QPalette::Light, dark ? QColor(0x505050) : QColor(0xffffff));
    return p;
}

// A line of a widget's text: its place is the widget's middle row, its left
// end where the widget draws text.
Line widgetLine(QWidget* root, QWidget* w, const QString& text, int textLeft)
{
    // All in the root's coordinates: a widget at y 100 and 30 high has its middle at 115, and with
    // an ascent of 14 the box runs from 108 for 14 pixels. The width is the text's advance in the
    // widget's own font.
    const QFontMetrics fm(w->font());
    const QPoint at = w->mapTo(root, QPoint(textLeft, 0));
    const int middle = w->mapTo(root, QPoint(0, w->height() / 2)).y();
    return {text, QRect(at.x(), middle - fm.ascent() / 2, fm.horizontalAdvance(text), fm.ascent())};
}

}  // namespace

// Builds the window from random draws, lays it out without showing it on screen, removes groups
// that do not fit, takes the picture, and then reads from the same widgets which text stands
// where. The picture and the lines agree because nothing is moved between the two last steps. The
// order of the draws is part of the result: one more or one fewer changes what a seed gives from
// there on.
std::optional<Page> widgetPage(const Rendering& r, QRandomGenerator& rng, QString* error)
{
    // Widgets cannot be created under a plain QCoreApplication or QGuiApplication; Qt would abort
    // the program, so this is turned into an error.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (error)
            *error = QStringLiteral("a window of widgets needs a QApplication");
        return std::nullopt;
    }
    // The texts are drawn without a further check, so MachineText::usable() has to hold before
    // this point.
    const MachineText& text = MachineText::get();
    static const QList<QString> chineseFaces = {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                                                "Noto Serif CJK SC"};
    static const QList<QString> latinFaces = {"DejaVu Sans", "Liberation Sans", "Noto Sans CJK SC", "WenQuanYi Micro Hei"};
    const QString face = pick(rng, r.chinese ? chineseFaces : latinFaces);
    // The upper bound is exclusive: 11 to 20 pixels.
    const int px = int(rng.bounded(11, 21));
    const bool dark = rng.bounded(2) == 0;
    // Draws a message pair and takes the side in the page's language. An English text may have
    // twice maxChars characters, and message() may exceed the limit when nothing short turns up.
    const auto say = [&](int maxChars) {
        const auto m = text.message(rng, maxChars);
        return r.chinese ? m.second : m.first;
    };

    // setStyle() does not take ownership, so one style is created once and outlives the windows
    // that use it.
    static QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    auto window = std::make_unique<QWidget>();
    // With this attribute show() lays the window out and makes its widgets count as visible, which
    // the reading below tests, but nothing appears on the screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    // A style set on a widget does not reach its children, so it is set again on the groups'
    // contents and on all widgets before the window is shown.
    window->setStyle(fusion);
    window->setPalette(palette(dark));
    window->setAutoFillBackground(true);
    const QFont font = screenFont(face, px);
    window->setFont(font);
    window->resize(r.size);

    auto* outer = new QHBoxLayout(window.get());
    auto* sections = new QListWidget;
    for (int i = int(rng.bounded(6, 13)); i > 0; --i)
        sections->addItem(say(8));
    sections->setCurrentRow(int(rng.bounded(quint32(sections->count()))));
    // At 1280 pixels wide and 16 pixel text this is min(320, 224) = 224.
    sections->setFixedWidth(std::min(r.size.width() / 4, px * 14));
    // Without scroll bars, rows beyond the list's height are simply not seen; the loop at the end
    // leaves them out of the lines.
    sections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sections->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(sections);

    auto* right = new QVBoxLayout;
    outer->addLayout(right, 1);
    auto* title = new QLabel(say(16));
    QFont big = font;
    big.setPixelSize(px * 3 / 2);
    big.setBold(true);
    title->setFont(big);
    right->addWidget(title);
    auto* columns = new QHBoxLayout;
    right->addLayout(columns, 1);

    // Group boxes, column by column, while they fit the window's height.
    std::vector<QGroupBox*> groups;
    // With a width of 1280, a list of 224 and 16 pixel text, 1056 / 480 gives 2 columns; a narrow
    // window still gets one.
    const int columnCount = std::max(1, (r.size.width() - sections->width()) / (px * 30));
    // Eight text sizes are set aside for what stands above and below the columns: at 720 high and
    // 16 pixel text, 592 remain.
    const int usable = r.size.height() - px * 8;
    for (int c = 0; c < columnCount; ++c) {
        auto* column = new QVBoxLayout;
        columns->addLayout(column, 1);
        // Height taken so far in this column, as estimated from size hints.
        int used = 0;
        for (;;) {
            // Made inside the window, so that its size is measured in the
            // window's font and style.
            auto* group = new QGroupBox(say(12), window.get());
            auto* form = new QFormLayout(group);
            form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            // Two to five rows. The check box and the plain label add their own row and use
            // continue, which goes on with this loop and skips the labelled addRow() below the
            // switch.
            for (int i = int(rng.bounded(2, 6)); i > 0; --i) {
                QWidget* field = nullptr;
                switch (rng.bounded(7)) {
                case 0: {
                    auto* e = new QLineEdit;
                    if (rng.bounded(2))
                        e->setText(rng.bounded(2) ? QStringLiteral("/home/%1/%2").arg(text.englishWord(rng), r.chinese ? text.chineseWord(rng) : text.fileName(rng))
                                                  : say(14));
                    else
                        e->setPlaceholderText(say(14));
                    field = e;
                    break;
                }
                case 1: {
                    auto* b = new QComboBox;
                    for (int k = 0; k < 3; ++k)
                        b->addItem(say(10));
                    field = b;
                    break;
                }
                case 2: {
                    auto* s = new QSpinBox;
                    // The range has to come before the value: a spin box starts with 0 to 99 and
                    // would cut a larger value down.
                    s->setRange(0, 100000);
                    s->setValue(int(rng.bounded(1, 5000)));
                    s->setSuffix(pick(rng, QList<QString>{" ms", " px", " %", r.chinese ? " 秒" : " s", ""}));
                    field = s;
                    break;
                }
                case 3: {
                    auto* b = new QCheckBox(say(18));
                    b->setChecked(rng.bounded(2));
                    form->addRow(b);
                    continue;
                }
                case 4: {
                    // Radio buttons exclude one another among those with the same parent. A row
                    // widget of their own keeps this pair apart from other pairs in the group.
                    auto* row = new QWidget;
                    auto* h = new QHBoxLayout(row);
                    h->setContentsMargins(0, 0, 0, 0);
                    for (int k = 0; k < 2; ++k) {
                        auto* b = new QRadioButton(say(8));
                        b->setChecked(k == 0);
                        h->addWidget(b);
                    }
                    h->addStretch();
                    field = row;
                    break;
                }
                case 5: {
                    auto* row = new QWidget;
                    auto* h = new QHBoxLayout(row);
                    h->setContentsMargins(0, 0, 0, 0);
                    auto* e = new QLineEdit(QStringLiteral("~/%1").arg(r.chinese ? text.chineseWord(rng) : text.fileName(rng)));
                    h->addWidget(e, 1);
                    h->addWidget(new QPushButton(r.chinese ? QStringLiteral("浏览…") : QStringLiteral("Browse…")));
                    field = row;
                    break;
                }
                default: {
                    auto* l = new QLabel(say(16));
                    l->setForegroundRole(QPalette::PlaceholderText);
                    form->addRow(l);
                    continue;
                }
                }
                form->addRow(say(10) + (r.chinese ? QStringLiteral("：") : QStringLiteral(":")), field);
            }
            // Set before measuring, since the size hint depends on the style of the group and of
            // its contents.
            group->setStyle(fusion);
            for (QWidget* w : group->findChildren<QWidget*>())
                w->setStyle(fusion);
            // The extra text size stands for the gap between groups.
            const int h = group->sizeHint().height() + px;
            // The first group of a column stays even when it is too tall, so no column is empty at
            // this point. With 592 usable and 500 used, a group of 200 is dropped.
            if (used + h > usable && used > 0) {
                // The group is already a child of the window. Left alive, it would be drawn
                // outside any layout and its texts would be read as lines; deleting it takes its
                // fields along.
                delete group;
                break;
            }
            column->addWidget(group);
            groups.push_back(group);
            used += h;
            if (used > usable)
                break;
        }
        column->addStretch();
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const auto& b : r.chinese ? QStringList{"恢复默认", "确定", "取消", "应用"}
                                   : QStringList{"Restore Defaults", "OK", "Cancel", "Apply"})
        buttons->addWidget(new QPushButton(b));
    right->addLayout(buttons);

    // Covers the widgets made outside the groups, such as the list, the title and the buttons.
    for (QWidget* w : window->findChildren<QWidget*>())
        w->setStyle(fusion);
    window->show();
    // Computes the geometry at once rather than when the event loop next runs, so that the sizes
    // below are real.
    window->layout()->activate();
    // What the window cannot show whole goes: a widget cut in half is no
    // screen's.
    while (window->minimumSizeHint().height() > r.size.height() && groups.size() > 1) {
        // Groups were stored column by column, so the last column loses its groups first. The
        // pointer leaves the vector along with the group, and the layout is computed anew before
        // the next test; one group is kept in any case.
        delete groups.back();
        groups.pop_back();
        window->layout()->activate();
    }
    // A field shows the start of its text, as one the user has not typed
    // in does (after setText its cursor is at the end, and a text longer
    // than the field would show its end).
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        // The line edit inside a spin box is left alone.
        if (!qobject_cast<QSpinBox*>(e->parentWidget()))
            e->setCursorPosition(0);
    }
    Page page;
    page.name = renderingName(r);
    page.style = QStringLiteral("Qt widgets (Fusion), %1, %2 px, %3").arg(face).arg(px).arg(dark ? "dark" : "light");
    // A window that its contents would make larger than the screen is the
    // screen's size, with what does not fit cut off (and left out of the
    // truth below).
    page.image = window->grab(QRect(QPoint(0, 0), r.size)).toImage().convertToFormat(QImage::Format_RGB32);

    // What each widget shows, where it shows it; what falls outside the
    // window or is cut short by it is no truth.
    QWidget* root = window.get();
    const QRect inside = QRect(QPoint(0, 0), r.size);
    // Adds a line when it has text, its widget is visible and its box lies wholly inside the
    // picture. The text is trimmed first, so the box is as wide as what is stored.
    const auto add = [&](QWidget* w, const QString& shown, int left) {
        if (shown.trimmed().isEmpty() || !w->isVisible())
            return;
        const Line l = widgetLine(root, w, shown.trimmed(), left);
        if (inside.contains(l.rect))
            page.lines.append(l);
    };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // An estimate of where a framed widget starts its text: a frame width of 1 gives 3 pixels.
        const int pad = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            add(l, l->text(), 0);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // A spin box holds a line edit of its own, which findChildren() also returns. It is
            // skipped here because the spin box branch adds the same text, and it would be listed
            // twice.
            if (!qobject_cast<QSpinBox*>(e->parentWidget())) {
                // What the field has room for: a text cut at its end, a
                // hint elided as the field draws it.
                const QFontMetrics fm(e->font());
                const int room = e->width() - 2 * pad;
                QString shown = e->text();
                if (shown.isEmpty())
                    shown = fm.elidedText(e->placeholderText(), Qt::ElideRight, room);
                // Takes characters off the end until the rest fits, as the field shows the start
                // of its text. Width 200 and pad 3 leave room for 194 pixels.
                while (!shown.isEmpty() && fm.horizontalAdvance(shown) > room)
                    shown.chop(1);
                add(e, shown, pad);
            }
        } else if (auto* b = qobject_cast<QComboBox*>(w)) {
            add(b, b->currentText(), pad);
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            // text() includes the suffix, as in "250 ms", so the line matches what is drawn.
            add(s, s->text(), pad);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const bool indicator = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
            const QFontMetrics fm(b->font());
            // Check boxes and radio buttons have their text to the right of the indicator. Push
            // buttons centre it: a 40 pixel text in a 100 pixel button starts at 30.
            add(b, b->text(), indicator ? 20 : (b->width() - fm.horizontalAdvance(b->text())) / 2);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const QFontMetrics fm(g->font());
            // The title is drawn by the group box itself and has no widget of its own, so its
            // place is reckoned from the group's top left corner.
            const QPoint at = g->mapTo(root, QPoint(8, 0));
            page.lines.append({g->title(), QRect(at.x(), at.y() + 2, fm.horizontalAdvance(g->title()), fm.ascent())});
        }
    }
    // List items are not widgets, so the loop above does not meet them. Their rectangles are
    // relative to the list's viewport and are mapped to the window from there.
    for (int i = 0; i < sections->count(); ++i) {
        const QRect item = sections->visualItemRect(sections->item(i));
        const QFontMetrics fm(sections->font());
        const QPoint at = sections->viewport()->mapTo(root, item.topLeft());
        const QRect place(at.x() + 4, at.y() + (item.height() - fm.ascent()) / 2, fm.horizontalAdvance(sections->item(i)->text()), fm.ascent());
        // Both tests are needed: a row cut off by the list's lower edge can still lie inside the
        // window.
        if (inside.contains(place) && sections->viewport()->rect().contains(item))
            page.lines.append({sections->item(i)->text(), place});
    }
    return page;
}

}  // namespace tessary::test::ocrcorpus
