// Every text of the window is readable, at least 4.5:1 against its background, in the
// default light palette and in a dark one, read from the pixels of the painted window; in the
// light palette the designed colours are painted exactly.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextCursor>
#include <map>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "looks.h"
#include "ui/credit_label.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/readable_colors.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

using uitest::FrameTest;

using uitest::DarkPalette;
using uitest::ScopedLook;

// What a stretch of the painted window holds: its background, the most frequent colour, and
// the colours painted on it.
struct Area {
    QRgb background = 0;
    std::map<QRgb, int> counts;
};

Area areaOf(const QImage& image, const QRect& rect) {
    Area area;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++area.counts[image.pixel(x, y)];
    }
    int most = 0;
    for (const auto& [color, count] : area.counts) {
        if (count > most) {
            most = count;
            area.background = color;
        }
    }
    return area;
}

// The highest contrast any painted pixel of the area has against its background, among the
// pixels test picks: the fully covered middle of a glyph's stroke, the text's own colour.
template <typename Pick>
double bestContrast(const Area& area, Pick pick) {
    double best = 1.0;
    for (const auto& [color, count] : area.counts) {
        if (color == area.background || !pick(color)) continue;
        best = std::max(best, ContrastRatio(QColor(color), QColor(area.background)));
    }
    return best;
}

double bestContrast(const Area& area) {
    return bestContrast(area, [](QRgb) { return true; });
}

enum class Hue { Blue, Green, Red, Other };

Hue hueOf(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (b > r + 30 && b > g + 30) return Hue::Blue;
    if (g > r + 30 && g > b + 30) return Hue::Green;
    if (r > g + 30 && r > b + 30) return Hue::Red;
    return Hue::Other;
}

class PaletteTest : public FrameTest {
protected:
    // The frame after a parse, with an edited input (so the status bar says the report is out
    // of date) and the find bar's notice showing, painted at one pixel per unit.
    QImage paint(MainFrame& frame) {
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.Form1->ParseBtnClick();
        QTextCursor(frame.Form1->Memo1->document()).insertText(QStringLiteral("Edited. "));
        frame.Form1->StaticText1->setFocus();  // no caret in either pane
        QApplication::processEvents();
        QImage image(frame.size(), QImage::Format_RGB32);
        image.setDevicePixelRatio(1);
        frame.render(&image);
        return image;
    }

    static QRect in(const MainFrame& frame, const QWidget* widget, QRect rect) {
        return rect.translated(widget->mapTo(&frame, QPoint(0, 0)));
    }
    static QRect in(const MainFrame& frame, const QWidget* widget) {
        return in(frame, widget, widget->rect());
    }
    // The middle of a button, where its caption is and its bevel is not.
    static QRect captionOf(const MainFrame& frame, const QPushButton* button) {
        return in(frame, button, button->rect().adjusted(6, 5, -6, -5));
    }

    // Every text but the report's: captions, the input pane, buttons, the credit line, the
    // status bar and the menu bar, each at least 4.5:1.
    void expectReadableTexts(const MainFrame& frame, const QImage& image) {
        const TForm1& form = *frame.Form1;
        const std::vector<std::pair<const char*, QRect>> texts = {
            {"Label1", in(frame, form.Label1)},
            {"Label2", in(frame, form.Label2)},
            {"Memo1", in(frame, form.Memo1->viewport())},
            {"ParseBtn", captionOf(frame, form.ParseBtn)},
            {"LoadBtn", captionOf(frame, form.LoadBtn)},
            {"Abbrevbtn", captionOf(frame, form.Abbrevbtn)},
            {"StaticText1", in(frame, form.StaticText1)},
            {"status bar", in(frame, frame.statusBar(), frame.statusBar()->rect().adjusted(0, 2, -20, -2))},
            {"menu bar", in(frame, frame.menuBar())},
        };
        for (const auto& [name, rect] : texts) {
            const Area area = areaOf(image, rect);
            EXPECT_GE(bestContrast(area), MinimumContrast) << name;
        }
    }
};

TEST_F(PaletteTest, LightPaletteShowsTheDesignedColoursReadably) {
    const ScopedLook look("Fusion", nullptr);
    MainFrame frame;
    const QImage image = paint(frame);
    const TForm1& form = *frame.Form1;
    expectReadableTexts(frame, image);

    const Area memo = areaOf(image, in(frame, form.Memo1->viewport()));
    EXPECT_EQ(memo.background, qRgb(255, 255, 221));
    EXPECT_TRUE(memo.counts.contains(qRgb(0, 0, 0))) << "the input text is black";

    const Area report = areaOf(image, in(frame, form.OutText->viewport()));
    EXPECT_EQ(report.background, qRgb(255, 255, 255));
    for (const QRgb designed : {qRgb(0, 0, 255), qRgb(0, 128, 0), qRgb(255, 0, 0)}) {
        EXPECT_TRUE(report.counts.contains(designed)) << QColor(designed).name().toStdString();
    }
    EXPECT_GE(bestContrast(report, [](QRgb p) { return hueOf(p) == Hue::Blue; }), MinimumContrast);
    EXPECT_GE(bestContrast(report, [](QRgb p) { return hueOf(p) == Hue::Green; }), MinimumContrast);
    // The designed red, kept exactly in the light palette, is 4.0:1 on white.
    EXPECT_NEAR(bestContrast(report, [](QRgb p) { return hueOf(p) == Hue::Red; }), 4.0, 0.01);

    const Area credit = areaOf(image, in(frame, form.StaticText1));
    EXPECT_TRUE(credit.counts.contains(qRgb(0, 0, 255))) << "the credit line is blue";
}

TEST_F(PaletteTest, DarkPaletteKeepsEveryTextReadable) {
    const QPalette dark = DarkPalette();
    const ScopedLook look("Fusion", &dark);
    MainFrame frame;
    const QImage image = paint(frame);
    const TForm1& form = *frame.Form1;
    expectReadableTexts(frame, image);

    const Area memo = areaOf(image, in(frame, form.Memo1->viewport()));
    EXPECT_EQ(memo.background, qRgb(255, 255, 221)) << "the input pane keeps its background";
    EXPECT_TRUE(memo.counts.contains(qRgb(0, 0, 0))) << "and sets its text colour with it";

    const Area report = areaOf(image, in(frame, form.OutText->viewport()));
    EXPECT_EQ(report.background, QColor(42, 42, 42).rgb());
    for (const Hue hue : {Hue::Blue, Hue::Green, Hue::Red}) {
        EXPECT_GE(bestContrast(report, [hue](QRgb p) { return hueOf(p) == hue; }), MinimumContrast)
            << static_cast<int>(hue);
    }
    const Area credit = areaOf(image, in(frame, form.StaticText1));
    EXPECT_GE(bestContrast(credit, [](QRgb p) { return hueOf(p) == Hue::Blue; }), MinimumContrast)
        << "the credit line stays blue and readable";
}

// Selected text, and the find bar's marks, in both palettes.
TEST_F(PaletteTest, SelectionsAndMarksAreReadableInBothPalettes) {
    const QPalette dark = DarkPalette();
    for (const QPalette* palette : {static_cast<const QPalette*>(nullptr), &dark}) {
        SCOPED_TRACE(palette ? "dark" : "light");
        const ScopedLook look("Fusion", palette);
        MainFrame frame;
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        TForm1& form = *frame.Form1;
        form.ParseBtnClick();
        for (QWidget* pane : std::initializer_list<QWidget*>{form.Memo1, form.OutText}) {
            const QPalette& colors = pane->palette();
            EXPECT_GE(ContrastRatio(colors.color(QPalette::Active, QPalette::Highlight),
                                    colors.color(QPalette::Active, QPalette::HighlightedText)),
                      MinimumContrast);
        }
        EXPECT_GE(ContrastRatio(MatchBackground, MatchText), MinimumContrast);
    }
}

}  // namespace
}  // namespace clausemill
