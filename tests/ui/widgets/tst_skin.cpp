// Every text of the skin readable against its background: a contrast of at least 4.5:1.

#include "ui/widgets/Skin.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace kestrova;
using namespace Qt::StringLiterals;

namespace {

// Turns a 0–255 sRGB channel into linear light from 0 to 1: 0 gives 0, 255 gives 1.
double channel(int value)
{
    const double c = value / 255.0;
    // Dark values take the linear segment: 10 gives c ≈ 0.0392 and about 0.00303; above the
    // threshold the power curve applies.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    // The weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

/// The contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    // The 0.05 offsets keep the ratio finite: white on black gives 1.05 / 0.05 = 21, equal colours
    // give 1.
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace

class TestSkin : public QObject
{
    Q_OBJECT

private slots:
    // Applied once before the data function reads QApplication::palette, so every row sees the
    // dark skin's colours.
    void initTestCase() { ui::applyDarkSkin(*qApp); }

    void textsAreReadable_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");

        const QPalette palette = QApplication::palette();
        const auto pair = [&](const char* name, QPalette::ColorRole text, QPalette::ColorRole background) {
            QTest::newRow(name) << palette.color(text) << palette.color(background);
        };
        pair("window text", QPalette::WindowText, QPalette::Window);
        pair("lists and fields", QPalette::Text, QPalette::Base);
        pair("buttons", QPalette::ButtonText, QPalette::Button);
        // Group captions use the placeholder colour, so it is checked on both the button and the
        // base background.
        pair("group captions on the ribbon", QPalette::PlaceholderText, QPalette::Button);
        pair("\"<Список пуст>\" and placeholders", QPalette::PlaceholderText, QPalette::Base);
        pair("the selected row", QPalette::HighlightedText, QPalette::Highlight);
        pair("links", QPalette::Link, QPalette::Base);
        pair("tooltips", QPalette::ToolTipText, QPalette::ToolTipBase);
        QTest::newRow("the budget in the details panel") << ui::skin::kBudgetGreen << palette.color(QPalette::Window);
        QTest::newRow("what went wrong, in the status bar")
            << ui::skin::kWarningText << palette.color(QPalette::Window);
        // The header pair comes from skin constants, not the palette.
        QTest::newRow("the dialogs' header") << ui::skin::kHeaderText << ui::skin::kHeaderBackground;
        // The active tab's caption sits in the middle of its gradient: from a fifth of its height
        // down to four fifths.
        for (const double height : {0.2, 0.5, 0.8})
            QTest::newRow(qPrintable(u"the active tab at %1 of its height"_s.arg(height)))
                << QColor(Qt::white) << ui::activeTabBackground(height);
    }

    void textsAreReadable()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const double ratio = contrast(text, background);
        // 4.5:1 is the threshold; the message names both colours and the ratio to two decimals.
        QVERIFY2(ratio >= 4.5, qPrintable(u"%1 on %2: %3:1"_s.arg(text.name(), background.name()).arg(ratio, 0, 'f', 2)));
    }

    void fontsFollowTheDesktop()
    {
        const QFont desktop = QApplication::font();
        QFont larger = desktop;
        larger.setPointSizeF(desktop.pointSizeF() * 1.5);
        // The enlarged font is set only while uiScale and uiFont are read, then the desktop font
        // is put back before the checks.
        QApplication::setFont(larger);
        const double scale = ui::uiScale();
        const QFont grid = ui::uiFont(12);
        QApplication::setFont(desktop);
        // uiFont(12) is expected to scale 12/11 of the application font: a 15-point font gives
        // about 16.36 points.
        QCOMPARE(grid.pointSizeF(), larger.pointSizeF() * 12 / 11);
        // The scale is taken from the font current at each call: above 1.4 with the 1.5x font, and
        // smaller once the desktop font is back.
        QVERIFY(scale > 1.4 && ui::uiScale() < scale);
    }
};

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
