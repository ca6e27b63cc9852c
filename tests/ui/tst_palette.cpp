// Palettes and colour roles: every role in both modes, the derived tints, the
// ink choice on fills, the rgba text, the theme subscription and the
// label-fitting helpers.
#include "core/application.h"
#include "core/configmanager.h"
#include "core/darkflag.h"
#include "tests/support/testenv.h"
#include "tests/ui/kitfixture.h"
#include "ui/palette.h"

#include <QLabel>
#include <QPointer>

#include <memory>

using namespace tessary;
using test::DarkMode;
using ui::Role;

namespace {
// The alpha is on the 0 to 255 scale, so 36 means about 14 percent. Without it the colour is
// opaque.
QColor rgbaColor(const char* hex, int alpha = 255)
{
    QColor color(QString::fromLatin1(hex));
    color.setAlpha(alpha);
    return color;
}

}  // namespace

// The order of the slots matters. The first needs a process with no Application, the following
// ones work without it, and everyRoleRestylesOnThemeChange creates it for itself and for the tests
// after it. There is no initTestCase for that reason.
class TestPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void beforeTheApplication();
    void roles_data();
    void roles();
    void outsideTheRoles();
    void softTints_data();
    void softTints();
    void overlaysAndBorders();
    void blendOver_data();
    void blendOver();
    void inkChoice_data();
    void inkChoice();
    void contrastExamples();
    void rgbaText_data();
    void rgbaText();
    void everyRoleRestylesOnThemeChange();
    void subscriptionEndsWithContext();
    void fitWrappedLabel();
    void cleanupTestCase();

private:
    std::unique_ptr<Application> m_app;
    // Qt's application classes hold on to argc and argv, so both have to outlive m_app's object;
    // cleanupTestCase destroys that first.
    int m_argc = 1;
    char m_arg0[16] = "tst_palette";
    char* m_argv[2] = {m_arg0, nullptr};
    // A guarded pointer: it turns null if the object is deleted, so the delete in cleanupTestCase
    // is harmless in either case.
    QPointer<QObject> m_earlyContext;
    // A member because it is filled and checked in different tests: the callback set up in
    // beforeTheApplication would raise it, and everyRoleRestylesOnThemeChange expects it still at
    // zero.
    int m_earlyCalls = 0;
};

void TestPalette::beforeTheApplication()
{
    // The rest of this test means nothing if an application already exists.
    QVERIFY(Application::instance() == nullptr);
    // Colours can be asked for this early, and the answer is the dark palette.
    QCOMPARE(ui::c(Role::SurfaceBase), rgbaColor("#1e1a14"));
    // Subscribing before the application exists connects nothing, ever.
    m_earlyContext = new QObject;
    // The context stays alive until cleanupTestCase, so a count of zero later cannot be explained
    // by a context that is gone.
    ui::subscribeTheme(m_earlyContext, [this] { ++m_earlyCalls; });
}

void TestPalette::roles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("dark");
    QTest::addColumn<QColor>("light");
    // The numbers are written out and not taken from the enum, so moving or inserting a role shows
    // up as a failure. The names just label the rows. A new role needs a row here and a higher
    // bound in outsideTheRoles and everyRoleRestylesOnThemeChange.
    const struct {
        int value;
        const char* name;
        QColor dark;
        QColor light;
    } rows[] = {
        {0, "SurfaceBase", rgbaColor("#1e1a14"), rgbaColor("#ffffff")},
        {1, "SurfaceRaised", rgbaColor("#26221a"), rgbaColor("#ffffff")},
        {2, "SurfaceOverlay", rgbaColor("#2f2a21"), rgbaColor("#f1ede6")},
        {3, "SurfaceGlass", rgbaColor("#2c2820"), rgbaColor("#ffffff")},
        {4, "Border", rgbaColor("#3a342a"), rgbaColor("#e4dfd6")},
        {5, "TextPrimary", rgbaColor("#f0ebe3"), rgbaColor("#1c1814")},
        {6, "TextSecondary", rgbaColor("#b5ac9c"), rgbaColor("#6b6255")},
        {7, "TextDisabled", rgbaColor("#58513f"), rgbaColor("#b8b0a2")},
        {8, "BrandPrimary", rgbaColor("#c7752c"), rgbaColor("#c7752c")},
        {9, "BrandBright", rgbaColor("#ff9f45"), rgbaColor("#d9852f")},
        {10, "OnBrand", rgbaColor("#fff8f0"), rgbaColor("#fff8f0")},
        {11, "Danger", rgbaColor("#e5484d"), rgbaColor("#c0292e")},
        {12, "Success", rgbaColor("#3fbf56"), rgbaColor("#167c3c")},
        {13, "SuccessBright", rgbaColor("#37b34a"), rgbaColor("#37b34a")},
        {14, "Warning", rgbaColor("#e0a030"), rgbaColor("#a96608")},
        {15, "Info", rgbaColor("#6e9bc4"), rgbaColor("#35618e")},
        {16, "Ai", rgbaColor("#b98be0"), rgbaColor("#7a4ca8")},
        {17, "AiSoft", rgbaColor("#b98be0", 41), rgbaColor("#f3ebfa")},
        {18, "Record", rgbaColor("#ff4438"), rgbaColor("#d8342a")},
        {19, "RecordIdle", rgbaColor("#8c8378"), rgbaColor("#9b9184")},
        {20, "AccentSoft", rgbaColor("#ff9227", 36), rgbaColor("#fff2e2")},
        {21, "AccentEdge", rgbaColor("#ff9227", 97), rgbaColor("#d66a08", 82)},
        {22, "SurfaceCanvas", rgbaColor("#17140f"), rgbaColor("#f6f3ee")},
        {23, "SurfaceSunken", rgbaColor("#131009"), rgbaColor("#f1ede6")},
        {24, "BorderSubtle", rgbaColor("#fff8eb", 18), rgbaColor("#1c1814", 18)},
        {25, "SuccessSoft", rgbaColor("#3fbf56", 36), rgbaColor("#e6f4ea")},
        {26, "WarningSoft", rgbaColor("#e0a030", 36), rgbaColor("#fdf3e0")},
        {27, "DangerSoft", rgbaColor("#e5484d", 36), rgbaColor("#fbeaea")},
        {28, "InfoSoft", rgbaColor("#6e9bc4", 36), rgbaColor("#e9f0f7")},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << row.value << row.dark << row.light;
}

void TestPalette::roles()
{
    QFETCH(int, role);
    QFETCH(QColor, dark);
    QFETCH(QColor, light);
    {
        // Each mode has its own block, so the two DarkMode objects never exist at the same time.
        DarkMode mode(true);
        // Compares the packed 8-bit values, alpha included. Comparing QColor objects would also
        // look at their finer 16-bit components and colour model.
        QCOMPARE(ui::c(static_cast<Role>(role)).rgba(), dark.rgba());
    }
    {
        DarkMode mode(false);
        QCOMPARE(ui::c(static_cast<Role>(role)).rgba(), light.rgba());
    }
}

void TestPalette::outsideTheRoles()
{
    for (bool dark : {true, false}) {
        DarkMode mode(dark);
        // 29 is the first value after the last role, 28. The fallback is the dark mode's
        // TextPrimary in both modes; in light mode TextPrimary itself would be #1c1814.
        QCOMPARE(ui::c(static_cast<Role>(29)), rgbaColor("#f0ebe3"));
        QCOMPARE(ui::c(static_cast<Role>(-1)), rgbaColor("#f0ebe3"));
        QCOMPARE(ui::c(static_cast<Role>(1000)), rgbaColor("#f0ebe3"));
    }
}

void TestPalette::softTints_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("dark");
    QTest::addColumn<QColor>("light");
    // The expected values are those of the AccentSoft role, so the tint is not the brand colour
    // #c7752c made transparent.
    QTest::newRow("brand") << int(Role::BrandPrimary) << rgbaColor("#ff9227", 36)
                           << rgbaColor("#fff2e2");
    // The accent tint, not BrandBright at alpha 36.
    QTest::newRow("brand bright") << int(Role::BrandBright) << rgbaColor("#ff9227", 36)
                                  << rgbaColor("#fff2e2");
    // From here to "ai" the expected tints equal the matching soft role in both modes: DangerSoft,
    // SuccessSoft, WarningSoft, InfoSoft and AiSoft. The last has alpha 41 in dark mode, not 36.
    QTest::newRow("danger") << int(Role::Danger) << rgbaColor("#e5484d", 36) << rgbaColor("#fbeaea");
    QTest::newRow("success") << int(Role::Success) << rgbaColor("#3fbf56", 36)
                             << rgbaColor("#e6f4ea");
    QTest::newRow("warning") << int(Role::Warning) << rgbaColor("#e0a030", 36)
                             << rgbaColor("#fdf3e0");
    QTest::newRow("info") << int(Role::Info) << rgbaColor("#6e9bc4", 36) << rgbaColor("#e9f0f7");
    QTest::newRow("ai") << int(Role::Ai) << rgbaColor("#b98be0", 41) << rgbaColor("#f3ebfa");
    // Record has no soft role of its own, so the tint is the role's own colour at alpha 36 in both
    // modes. The text row below shows the same rule.
    QTest::newRow("record") << int(Role::Record) << rgbaColor("#ff4438", 36)
                            << rgbaColor("#d8342a", 36);
    QTest::newRow("text primary") << int(Role::TextPrimary) << rgbaColor("#f0ebe3", 36)
                                  << rgbaColor("#1c1814", 36);
}

void TestPalette::softTints()
{
    QFETCH(int, role);
    QFETCH(QColor, dark);
    QFETCH(QColor, light);
    {
        DarkMode mode(true);
        QCOMPARE(ui::soft(static_cast<Role>(role)).rgba(), dark.rgba());
    }
    {
        DarkMode mode(false);
        QCOMPARE(ui::soft(static_cast<Role>(role)).rgba(), light.rgba());
    }
}

void TestPalette::overlaysAndBorders()
{
    {
        DarkMode mode(true);
        QCOMPARE(ui::hoverOverlay().rgba(), rgbaColor("#fff8eb", 15).rgba());
        QCOMPARE(ui::activeOverlay().rgba(), rgbaColor("#fff8eb", 26).rgba());
        // Derived from the Border role and pushed away from the surface: lighter in dark mode,
        // darker in light mode.
        QCOMPARE(ui::borderStrong(), QColor(0x3a, 0x34, 0x2a).lighter(130));
        // 15 / 255 is 0.0588, written with three decimals as 0.059.
        QCOMPARE(ui::rgba(ui::hoverOverlay()), QStringLiteral("rgba(255,248,235,0.059)"));
    }
    {
        DarkMode mode(false);
        QCOMPARE(ui::hoverOverlay().rgba(), rgbaColor("#1c1814", 15).rgba());
        QCOMPARE(ui::activeOverlay().rgba(), rgbaColor("#1c1814", 26).rgba());
        QCOMPARE(ui::borderStrong(), QColor(0xe4, 0xdf, 0xd6).darker(112));
        QCOMPARE(ui::rgba(ui::hoverOverlay()), QStringLiteral("rgba(28,24,20,0.059)"));
    }
}

void TestPalette::blendOver_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("overlay");
    QTest::addColumn<QColor>("expected");
    // The base goes in with alpha 90 and comes out opaque: an overlay that adds nothing still
    // drops the base's transparency.
    QTest::newRow("transparent overlay") << rgbaColor("#102030", 90) << rgbaColor("#ffffff", 0)
                                         << rgbaColor("#102030");
    QTest::newRow("opaque overlay") << rgbaColor("#102030") << rgbaColor("#abcdef")
                                    << rgbaColor("#abcdef");
    // 255 * 0.5019... + 0 rounds to 128; the base's own alpha plays no part.
    QTest::newRow("half") << rgbaColor("#000000", 10) << rgbaColor("#ffffff", 128)
                          << QColor(128, 128, 128);
    // 100 * (51/255) + 200 * (204/255) = 20 + 160 = 180.
    QTest::newRow("fifth") << QColor(200, 200, 200) << QColor(100, 100, 100, 51)
                           << QColor(180, 180, 180);
}

void TestPalette::blendOver()
{
    QFETCH(QColor, base);
    QFETCH(QColor, overlay);
    QFETCH(QColor, expected);
    const QColor got = ui::blendOver(base, overlay);
    QCOMPARE(got.rgba(), expected.rgba());
    // Stated separately as a rule for callers: the blend can be painted as a solid colour whatever
    // alphas went in.
    QCOMPARE(got.alpha(), 255);
}

// The ink is whichever of the two fixed colours contrasts more with the fill. The brand fill gives
// about 5.26 with the dark ink and 3.32 with the light one, so it gets dark text; the red #c0292e
// gives about 3.1 and 5.5, so it gets light text.
void TestPalette::inkChoice_data()
{
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("ink");
    const QColor dark = rgbaColor("#17140f");
    const QColor light = rgbaColor("#fff8f0");
    QTest::newRow("brand carries dark text") << rgbaColor("#c7752c") << dark;
    QTest::newRow("white") << rgbaColor("#ffffff") << dark;
    QTest::newRow("black") << rgbaColor("#000000") << light;
    QTest::newRow("dark surface") << rgbaColor("#1e1a14") << light;
    QTest::newRow("light danger") << rgbaColor("#c0292e") << light;
    QTest::newRow("bright brand") << rgbaColor("#ff9f45") << dark;
    QTest::newRow("light info") << rgbaColor("#35618e") << light;
}

void TestPalette::inkChoice()
{
    QFETCH(QColor, fill);
    QFETCH(QColor, ink);
    QCOMPARE(ui::onBrandText(fill), ink);
}

void TestPalette::contrastExamples()
{
    const QColor brand(0xc7, 0x75, 0x2c);
    const QColor darkInk(0x17, 0x14, 0x0f);
    const QColor lightInk(0xff, 0xf8, 0xf0);
    // The darker colour comes first here and the lighter one in the next check, and both ratios
    // are above 1, so the order of the arguments does not matter.
    QVERIFY(qAbs(ui::contrastRatio(darkInk, brand) - 5.26) < 0.01);
    QVERIFY(qAbs(ui::contrastRatio(lightInk, brand) - 3.32) < 0.01);
    // The largest possible ratio: luminances 1 and 0, each shifted by 0.05, give 1.05 / 0.05 = 21.
    // A colour against itself gives the smallest, 1.
    QVERIFY(qAbs(ui::contrastRatio(Qt::white, Qt::black) - 21.0) < 1e-9);
    QCOMPARE(ui::contrastRatio(brand, brand), 1.0);
    // Without argument: the brand colour, dark ink. On solid fills: light ink.
    QCOMPARE(ui::onBrandText(), darkInk);
    QCOMPARE(ui::onSolidText(), lightInk);
    // A fill right at the balance point goes to the dark ink: the grey whose
    // luminance is the geometric mean of the inks' (shifted) luminances.
    const double ld = ui::relativeLuminance(darkInk);
    const double ll = ui::relativeLuminance(lightInk);
    // For a fill of luminance L the dark ink's contrast is (L + 0.05) / (ld + 0.05) and the light
    // ink's is (ll + 0.05) / (L + 0.05). Setting them equal and solving for L gives this line,
    // about 0.19 for these inks.
    const double balance = std::sqrt((ld + 0.05) * (ll + 0.05)) - 0.05;
    QColor nearest;
    double best = 1.0;
    // An 8-bit grey need not hit the balance exactly, so all 256 are tried and the closest is
    // kept. The starting value of 1.0 is larger than any difference that can occur, so `nearest`
    // is always set.
    for (int v = 0; v < 256; ++v) {
        const QColor grey(v, v, v);
        const double diff = std::abs(ui::relativeLuminance(grey) - balance);
        if (diff < best) {
            best = diff;
            nearest = grey;
        }
    }
    // The expected ink is worked out from the ratios, as the closest grey may lie on either side
    // of the balance. The >= gives an exact tie to the dark ink.
    const bool darkWins = ui::contrastRatio(darkInk, nearest) >= ui::contrastRatio(lightInk, nearest);
    QCOMPARE(ui::onBrandText(nearest), darkWins ? darkInk : lightInk);
}

// The channels are whole numbers and the alpha a fraction that keeps three decimals even when they
// are zeros: 36 / 255 = 0.1412 becomes 0.141, and 255 becomes 1.000.
void TestPalette::rgbaText_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("dark accent soft") << rgbaColor("#ff9227", 36) << "rgba(255,146,39,0.141)";
    QTest::newRow("opaque") << rgbaColor("#1e1a14") << "rgba(30,26,20,1.000)";
    QTest::newRow("transparent") << rgbaColor("#000000", 0) << "rgba(0,0,0,0.000)";
    QTest::newRow("light danger hover") << rgbaColor("#c0292e", 72) << "rgba(192,41,46,0.282)";
}

void TestPalette::rgbaText()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(ui::rgba(color), text);
}

void TestPalette::everyRoleRestylesOnThemeChange()
{
    m_app = std::make_unique<Application>(m_argc, m_argv);
    m_app->initialize();
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
    // Shows that the configured theme reaches the flag behind the palette.
    QVERIFY(ui::detail::darkFlag);

    // A widget-like context that recomputes its colours in its refresh.
    QObject context;
    QList<QColor> seen;
    int calls = 0;
    ui::subscribeTheme(&context, [&] {
        ++calls;
        // Keeps just the colours of the latest change, so the size checked below is 29, for roles
        // 0 to 28, and not a running total.
        seen.clear();
        for (int r = 0; r <= 28; ++r)
            seen << ui::c(static_cast<Role>(r));
    });
    QCOMPARE(calls, 0);  // not called at subscription

    ConfigManager::instance().setTheme(QStringLiteral("light"));
    // Checked right after setTheme(), with no event processing: the callback runs inside that
    // call, and once per change.
    QCOMPARE(calls, 1);
    QCOMPARE(seen.size(), 29);
    // These were read inside the callback, so the palette has to be switched before the
    // subscribers are told. In the other order they would repaint with the old colours.
    QCOMPARE(seen.at(int(Role::SurfaceBase)), rgbaColor("#ffffff"));
    QCOMPARE(seen.at(int(Role::TextPrimary)), rgbaColor("#1c1814"));
    QCOMPARE(seen.at(int(Role::AccentEdge)).rgba(), rgbaColor("#d66a08", 82).rgba());

    ConfigManager::instance().setTheme(QStringLiteral("dark"));
    QCOMPARE(calls, 2);
    QCOMPARE(seen.at(int(Role::SurfaceBase)), rgbaColor("#1e1a14"));
    QCOMPARE(seen.at(int(Role::TextPrimary)), rgbaColor("#f0ebe3"));

    // The subscription made before the application existed never fires.
    QCOMPARE(m_earlyCalls, 0);

    // Nothing to bind: no call, no crash.
    ui::subscribeTheme(nullptr, [&] { ++calls; });
    ui::subscribeTheme(&context, {});
    ConfigManager::instance().setTheme(QStringLiteral("light"));
    // Three and not four: the original subscription fired once more, while the one with a null
    // context, which would also have counted, did not.
    QCOMPARE(calls, 3);
    // The next test starts from dark and counts the change to light.
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
}

void TestPalette::subscriptionEndsWithContext()
{
    // Depends on the Application made in the test before, so this test cannot be run by itself.
    QVERIFY(m_app);
    int calls = 0;
    auto* context = new QObject;
    ui::subscribeTheme(context, [&] { ++calls; });
    ConfigManager::instance().setTheme(QStringLiteral("light"));
    QCOMPARE(calls, 1);
    // Deleting the context is all it takes to unsubscribe. The count has to stay at 1 through the
    // theme change that follows, which also brings dark mode back.
    delete context;
    ConfigManager::instance().setTheme(QStringLiteral("dark"));
    QCOMPARE(calls, 1);
}

void TestPalette::fitWrappedLabel()
{
    QLabel label(QStringLiteral("A long sentence that has to wrap over several lines when narrow."));
    label.setWordWrap(true);
    const int widthBefore = label.minimumWidth();
    const int heightBefore = label.minimumHeight();
    // A zero or negative width and a null label are ignored, and the label's limits stay as they
    // were.
    ui::fitWrappedLabelToWidth(&label, 0);
    ui::fitWrappedLabelToWidth(&label, -5);
    ui::fitWrappedLabelToWidth(nullptr, 100);
    QCOMPARE(label.minimumWidth(), widthBefore);
    QCOMPARE(label.minimumHeight(), heightBefore);

    ui::fitWrappedLabelToWidth(&label, 80);
    // Minimum and maximum are equal, so the width is fixed and a layout can no longer stretch the
    // label.
    QCOMPARE(label.minimumWidth(), 80);
    QCOMPARE(label.maximumWidth(), 80);
    // The height is the one the wrapped text needs at this width. The next check makes sure that
    // is more than one line, as otherwise the wrapping would not have been tested.
    QCOMPARE(label.minimumHeight(), label.heightForWidth(80));
    QVERIFY(label.minimumHeight() > QFontMetrics(label.font()).height());

    // fitWrappedLabel takes its width in characters, measured by the digit 0 in the label's own
    // font, so the pixel width follows the font: 30 characters are 30 times this advance.
    const int zero = QFontMetrics(label.font()).horizontalAdvance(QLatin1Char('0'));
    ui::fitWrappedLabel(&label, 30);
    QCOMPARE(label.minimumWidth(), 30 * zero);
    ui::fitWrappedLabel(nullptr, 30);
}

void TestPalette::cleanupTestCase()
{
    // The early context goes while the application still exists; the application is taken down
    // last.
    delete m_earlyContext;
    m_app.reset();
}

// beforeTheApplication fails if an application exists when the tests start, so the main function
// must not create one.
TESSARY_TEST_MAIN_NOAPP(TestPalette)
#include "tst_palette.moc"
