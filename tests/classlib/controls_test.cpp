// SPDX-License-Identifier: GPL-3.0-or-later
// The simple controls: edit, memo, label, group box and bevel.
#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QImageReader>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPixmapCache>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTest>

#include "classlib/errors.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "tests/support/test_support.h"

namespace gestavo {
namespace {

const DefValue yes = test::ident("true");
const DefValue no = test::ident("false");

TEST(EditTest, ReadOnlyAndFocusingSelectsNothing) {
    test::Host host;
    QLineEdit before(&host);
    before.setGeometry(0, 0, 50, 20);
    TEdit edit(&host);
    edit.setGeometry(0, 40, 149, 20);
    edit.setFocusPolicy(Qt::StrongFocus);
    edit.SetProperty("ReadOnly", yes);
    edit.SetProperty("AutoSelect", no);
    edit.SetText("Sun 08, Jun 1997");
    host.ShowActive();
    before.setFocus();
    QTest::keyClick(&before, Qt::Key_Tab);
    ASSERT_TRUE(edit.hasFocus());
    EXPECT_FALSE(edit.hasSelectedText());
    QTest::keyClicks(&edit, "xyz");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), "Sun 08, Jun 1997");
    // It can still be selected and copied.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("Sun 08, Jun 1997"));
}

// The edit in a group box, as the due date stands, beside a plain Qt line
// edit in the same place: what the window shows is the same, also after a
// new text, but the new text repaints the edit alone.
TEST(EditTest, OpaqueOverWhatLiesBeneath) {
    struct Window {
        test::Host host;
        QGroupBox box{QStringLiteral(" Due Date "), &host};
        QLineEdit* edit = nullptr;
        explicit Window(QLineEdit* made) : edit(made) {
            box.setGeometry(10, 4, 165, 55);
            edit->setParent(&box);
            edit->setGeometry(10, 19, 149, 20);
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
            edit->setText(QStringLiteral("Sun 08, Jun 1997"));
            edit->setCursorPosition(0);
            host.resize(200, 80);
            host.show();
        }
    };
    Window ours(new TEdit(nullptr));
    Window plain(new QLineEdit());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours.host));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain.host));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shown(&ours.host) == test::shown(&plain.host));

    test::PaintCount box_paints(&ours.box);
    test::PaintCount host_paints(&ours.host);
    for (Window* w : {&ours, &plain}) {
        w->edit->setText(QStringLiteral("Mon 22, Dec 2025"));
        w->edit->setCursorPosition(0);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shown(&ours.host) == test::shown(&plain.host));
    EXPECT_EQ(box_paints.paints, 0);
    EXPECT_EQ(host_paints.paints, 0);

    // A new palette reaches what shows through the corners too.
    QPalette palette = ours.host.palette();
    palette.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
    for (Window* w : {&ours, &plain}) w->host.setPalette(palette);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shown(&ours.host) == test::shown(&plain.host));
}

// A kept picture goes without alpha only where every pixel is opaque, and
// keeps its pixels and pixel ratio then.
TEST(OpaquePicture, DropsAlphaOnlyWhereEveryPixelIsOpaque) {
    const auto picture = [](QImage::Format format, QColor corner) {
        QImage image(6, 4, format);
        image.fill(QColor(0x20, 0x80, 0xc0));
        image.setPixelColor(5, 3, corner);
        QPixmap made = QPixmap::fromImage(image, Qt::NoFormatConversion);
        made.setDevicePixelRatio(1.5);
        return made;
    };
    const QPixmap opaque = picture(QImage::Format_ARGB32_Premultiplied, QColor(0xff, 0xee, 0x01));
    const QPixmap made = opaque_picture(opaque);
    ASSERT_FALSE(made.isNull());
    EXPECT_FALSE(made.hasAlphaChannel());
    EXPECT_EQ(made.devicePixelRatio(), 1.5);
    EXPECT_EQ(made.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              opaque.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));

    EXPECT_TRUE(opaque_picture(picture(QImage::Format_ARGB32_Premultiplied, QColor(0xff, 0xee, 0x01, 0xfe))).isNull());
    EXPECT_TRUE(opaque_picture(picture(QImage::Format_ARGB32, QColor(0, 0, 0, 0))).isNull());
    // Straight alpha, opaque: the same colours without alpha.
    EXPECT_EQ(opaque_picture(picture(QImage::Format_ARGB32, QColor(0xff, 0xee, 0x01))).toImage().pixel(5, 3),
              qRgb(0xff, 0xee, 0x01));
}

// The picture of Fusion's group box frames is found in the pixmap cache
// where the style looks for it: the style's own load returns the very
// pixmap put there, and reads the file through no image plugin.
TEST(GroupBoxTest, TheFramePictureIsReadyInThePixmapCache) {
    if (QApplication::style()->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        GTEST_SKIP() << "the style is not Fusion";
    const QString path = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    QPixmapCache::clear();
    TGroupBox::PreloadFramePicture(QApplication::style());
    QPixmap cached;
    ASSERT_TRUE(QPixmapCache::find(TGroupBox::PictureCacheKey(path), &cached));
    const QPixmap loaded(path);
    EXPECT_EQ(loaded.cacheKey(), cached.cacheKey());
    QImageReader plain(path);
    EXPECT_TRUE(loaded.toImage() == plain.read().convertToFormat(loaded.toImage().format()));
}

// The compiled-in pixels stand in for Qt's picture only while Qt's file is
// the one they were decoded from: another file, or none, is read as
// before.
TEST(GroupBoxTest, TheCompiledInFramePictureServesOnlyItsOwnFile) {
    const QString path = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    const QImage compiled_in = TGroupBox::CompiledInFramePicture(path);
    ASSERT_FALSE(compiled_in.isNull()) << "this Qt's picture is the one of the build";
    QImageReader plain(path);
    EXPECT_EQ(compiled_in, plain.read().convertToFormat(compiled_in.format()));
    EXPECT_TRUE(TGroupBox::CompiledInFramePicture(QStringLiteral(":/qt-project.org/styles/commonstyle/images/up-16.png"))
                    .isNull());
    EXPECT_TRUE(TGroupBox::CompiledInFramePicture(QStringLiteral(":/no/such/picture.png")).isNull());
}

TEST(LabelTest, SizeFollowsTheCaptionAndTheLeftEdgeStays) {
    test::Host host;
    TLabel label(&host);
    label.SetBounds(11, 72, 231, 16);
    label.SetCaption(" Conception Date ");
    const QFontMetrics metrics(label.font());
    EXPECT_EQ(label.geometry(), QRect(11, 72, metrics.horizontalAdvance(" Conception Date "), metrics.height()));
    const int short_width = label.width();
    label.SetCaption(" First Day Last Menstrual Period ");
    EXPECT_EQ(label.x(), 11);
    EXPECT_GT(label.width(), short_width);
    EXPECT_EQ(label.Caption(), " First Day Last Menstrual Period ") << "blanks are kept";
    EXPECT_TRUE(label.autoFillBackground()) << "it paints its own background";
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(GroupBoxTest, HidingHidesTheInsideAndDropsTheFocus) {
    test::Host host;
    QLineEdit outside(&host);
    outside.setGeometry(0, 0, 50, 20);
    TGroupBox group(&host);
    group.setGeometry(0, 40, 122, 58);
    QLineEdit inside(&group);
    inside.setGeometry(19, 23, 42, 26);
    host.ShowActive();
    inside.setFocus();
    ASSERT_TRUE(inside.hasFocus());
    group.SetVisible(false);
    EXPECT_FALSE(inside.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "the focus is not passed on";
    EXPECT_FALSE(outside.hasFocus());
    group.SetVisible(true);
    EXPECT_TRUE(inside.isVisible());
}

TEST(BevelTest, IsASunkenFrame) {
    test::Host host;
    TBevel bevel(&host);
    bevel.SetProperty("Shape", test::ident("bsFrame"));
    EXPECT_EQ(bevel.frameShape(), QFrame::Box);
    EXPECT_EQ(bevel.frameShadow(), QFrame::Sunken);
    bevel.SetProperty("Shape", test::ident("bsBox"));
    EXPECT_EQ(bevel.frameShape(), QFrame::Panel);
    EXPECT_EQ(bevel.frameShadow(), QFrame::Sunken);
    EXPECT_FALSE(bevel.TakesFocus());
}

TEST(MemoTest, IsReadOnly) {
    test::Host host;
    TMemo memo(&host);
    memo.setFocusPolicy(Qt::StrongFocus);
    memo.SetProperty("ReadOnly", yes);
    DefValue lines;
    lines.kind = DefValue::Kind::List;
    lines.items = {test::text("one"), test::text("two")};
    memo.SetProperty("Lines", lines);
    host.ShowActive();
    memo.setFocus();
    QTest::keyClicks(&memo, "abc");
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("one\ntwo"));
}

struct ScrollBarsCase {
    const char* name;
    Qt::ScrollBarPolicy vertical;
    Qt::ScrollBarPolicy horizontal;
};

TEST(MemoTest, ScrollBarsNameWhichBarsMayShow) {
    const ScrollBarsCase cases[] = {
        {"ssNone", Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
        {"ssHorizontal", Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded},
        {"ssVertical", Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff},
        {"ssBoth", Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded},
    };
    test::Host host;
    TMemo memo(&host);
    for (const ScrollBarsCase& c : cases) {
        memo.SetProperty("ScrollBars", test::ident(c.name));
        EXPECT_EQ(memo.verticalScrollBarPolicy(), c.vertical) << c.name;
        EXPECT_EQ(memo.horizontalScrollBarPolicy(), c.horizontal) << c.name;
    }
}

TEST(MemoTest, LinesThatDoNotFitCanBeReached) {
    test::Host host;
    TMemo memo(&host);
    memo.setGeometry(0, 0, 143, 60);
    memo.setFocusPolicy(Qt::StrongFocus);
    memo.SetProperty("ReadOnly", yes);
    DefValue lines;
    lines.kind = DefValue::Kind::List;
    for (const char* line : {"one", "two", "three", "four", "five", "six", "seven", "eight"})
        lines.items.push_back(test::text(line));
    memo.SetProperty("Lines", lines);
    host.ShowActive();
    // Without scroll bars in the definition one shows when the lines do
    // not all fit, and goes when they do.
    EXPECT_TRUE(memo.verticalScrollBar()->isVisible());
    EXPECT_GT(memo.verticalScrollBar()->maximum(), 0);
    // The keys move a caret through the read-only text and scroll with it.
    memo.setFocus();
    EXPECT_TRUE(memo.textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(memo.verticalScrollBar()->value(), 0);
    EXPECT_EQ(memo.textCursor().block().text(), "eight");
    EXPECT_TRUE(memo.viewport()->rect().contains(memo.cursorRect())) << "the last line is in view";
    EXPECT_EQ(memo.toPlainText().count(u'\n'), 7) << "still read-only";
    memo.setGeometry(0, 0, 143, 250);
    EXPECT_FALSE(memo.verticalScrollBar()->isVisible());
}

TEST(MemoTest, LinesTooTallForTheFontShowWholeInASmallerOne) {
    test::Host host;
    TMemo memo(&host);
    DefValue lines;
    lines.kind = DefValue::Kind::List;
    for (const char* line : {"How it is found:", "the first day", "+ 280 days, moved", "by half the cycle's"})
        lines.items.push_back(test::text(line));
    memo.SetProperty("Lines", lines);
    const QFont full = host.font();
    const int line = QFontMetrics(full).lineSpacing();
    // Room for the four lines in the full font, and for a little less.
    for (const int height : {6 * line, 4 * line - 2, 3 * line}) {
        memo.setGeometry(0, 0, 143, height);
        host.ShowActive();
        SCOPED_TRACE(height);
        EXPECT_FALSE(memo.verticalScrollBar()->isVisible());
        EXPECT_EQ(memo.document()->blockCount(), 4) << "the text stays";
        // The last line ends inside the viewport: none is cut or hidden.
        const QTextBlock last = memo.document()->lastBlock();
        const QRectF bottom = memo.document()->documentLayout()->blockBoundingRect(last);
        double top = 0;
        for (QTextBlock block = memo.document()->firstBlock(); block != last; block = block.next())
            top += memo.document()->documentLayout()->blockBoundingRect(block).height();
        EXPECT_LE(top + bottom.height(), memo.viewport()->height());
        if (height == 6 * line) {
            EXPECT_EQ(memo.font(), full) << "lines that fit keep the font";
            EXPECT_FALSE(memo.testAttribute(Qt::WA_SetFont));
        } else {
            EXPECT_LT(memo.font().pointSizeF(), full.pointSizeF());
            EXPECT_GE(memo.font().pointSizeF(), full.pointSizeF() * 0.6);
        }
    }
    // Given the room again it takes its parent's font again.
    memo.setGeometry(0, 0, 143, 6 * line);
    EXPECT_EQ(memo.font(), full);
}

// The keyboard focus shows as a ring just outside the focused control,
// painted by its parent in a colour that stands out from the parent's
// background; it goes with the focus, and a caption never gets one.
TEST(FocusRingTest, FollowsTheFocusRoundTheControlThatHasIt) {
    // A window of the class library's: it watches its controls' focus,
    // places and showing for the rings.
    struct TRingForm : TForm {
        const char* ClassName() const override { return "TRingForm"; }
    } host;
    host.resize(400, 300);
    TGroupBox box(&host);
    box.setGeometry(0, 0, 300, 200);
    TEdit first(&box), second(&box);
    TLabel caption(&box);
    first.setGeometry(20, 40, 100, 24);
    second.setGeometry(20, 100, 100, 24);
    for (TEdit* edit : {&first, &second}) edit->setFocusPolicy(Qt::StrongFocus);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    const QColor background = box.palette().color(box.backgroundRole());
    // The parent's pixels round a control, 2 pixels deep, and whether all
    // of them stand out from the background by 3:1. (The width is written
    // here, not taken from the class library, so that a changed width
    // shows.)
    const auto ringed = [&](const QWidget& control) {
        const QImage picture = box.grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        const QRect ring = control.geometry().adjusted(-2, -2, 2, 2);
        for (int y = ring.top(); y <= ring.bottom(); ++y)
            for (int x = ring.left(); x <= ring.right(); ++x) {
                if (control.geometry().contains(x, y)) continue;
                const QColor pixel = picture.pixelColor(int(x * ratio), int(y * ratio));
                if (contrast_ratio(pixel, background) < 3) return false;
            }
        return true;
    };
    first.setFocus();
    EXPECT_EQ(focus_ring_owner(&box), &first);
    EXPECT_TRUE(ringed(first));
    EXPECT_FALSE(ringed(second));
    second.setFocus();
    EXPECT_FALSE(ringed(first)) << "the ring goes with the focus";
    EXPECT_TRUE(ringed(second));
    EXPECT_EQ(focus_ring_owner(&host), nullptr) << "the group box is no keyboard stop";
    // Moved with the focus, the ring follows, and where it was is painted
    // again; hidden, the control takes its ring with it. (A grab paints
    // everything anew: what is repainted on the screen is read from the
    // box's paint events.)
    struct Repaints : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
        QRegion region;
    } repaints;
    box.installEventFilter(&repaints);
    const auto strip = [](const QWidget& control) {
        return QRegion(control.geometry().adjusted(-2, -2, 2, 2)).subtracted(QRegion(control.geometry()));
    };
    const QRegion was = strip(second);
    QCoreApplication::processEvents();
    repaints.region = QRegion();
    second.move(150, 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(was.subtracted(repaints.region).isEmpty()) << "the old ring is wiped";
    EXPECT_TRUE(ringed(second));
    const QRegion now = strip(second);
    repaints.region = QRegion();
    second.hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(now.subtracted(repaints.region).isEmpty()) << "a hidden control's ring is wiped";
    EXPECT_FALSE(ringed(second));
    second.show();
    second.setFocus();
    EXPECT_TRUE(ringed(second));
    second.clearFocus();
    EXPECT_EQ(focus_ring_owner(&box), nullptr);
    EXPECT_FALSE(ringed(second));
}

TEST(LabelTest, ACaptionWiderThanItsRoomGetsASmallerFont) {
    test::Host host;
    host.resize(200, 100);
    TLabel label(&host);
    label.SetBounds(120, 10, 0, 0);
    label.SetCaption("Made by Gestavo's team");
    const QFont full = host.font();
    ASSERT_GT(QFontMetrics(full).horizontalAdvance(label.text()), 80) << "the caption is wider than its room";
    EXPECT_LE(label.x() + label.width(), host.width()) << "the label stays inside its parent";
    EXPECT_EQ(label.x(), 120);
    EXPECT_LT(label.font().pointSizeF(), full.pointSizeF());
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.text()), label.width());
    // Given the room again it takes its parent's font again.
    label.SetBounds(10, 10, 0, 0);
    EXPECT_EQ(label.font(), full);
    EXPECT_FALSE(label.testAttribute(Qt::WA_SetFont));
}

// The font colours against the desktop's palette.
QPalette palette_of(QColor window, QColor base, QColor button, QColor text) {
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Button, button);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
        palette.setColor(group, QPalette::BrightText, QColor(0xff, 0xff, 0x00));
    }
    return palette;
}

// A face a definition names is asked of Qt by the installed face that Qt
// itself would take for it, found without Qt's sort of every installed
// face: the face itself where it is installed, else its first installed
// substitute, else fontconfig's best match. Qt's own choice is what it
// makes of the name given as it stands, substitutes included.
TEST(FontFamily, IsTheFaceQtWouldTakeForTheNameItself) {
    for (const char* name : {"Arial", "Times New Roman", "MS Sans Serif", "Courier New", "Helvetica", "DejaVu Sans",
                             "Liberation Serif", "Sans Serif", "Monospace", "No Such Face", "Arial [Monotype]"}) {
        for (const bool bold : {false, true}) {
            TFont font;
            font.name = name;
            font.height = -13;
            font.bold = bold;
            const QFont asked = font.to_qfont();  // also puts the substitutes in place
            QFont as_named = asked;
            as_named.setFamily(QString::fromUtf8(name));
            EXPECT_EQ(QFontInfo(asked).family(), QFontInfo(as_named).family()) << name << (bold ? " bold" : "");
            EXPECT_EQ(QFontInfo(asked).bold(), QFontInfo(as_named).bold()) << name;
        }
    }
}

TEST(FontColor, SystemColoursAreTheDesktopsRoles) {
    EXPECT_EQ(color_from_name("clWindowText", "Font.Color"), clWindowText);
    EXPECT_EQ(color_from_name("clBtnFace", "Color").role, QPalette::Button);
    EXPECT_EQ(color_from_name("clWindow", "Color").role, QPalette::Base);
    EXPECT_EQ(color_from_name("clHighlightText", "Color").role, QPalette::HighlightedText);
    EXPECT_EQ(color_from_name("clNavy", "Color"), TColor(QColor(0, 0, 128)));
    EXPECT_FALSE(color_from_name("clBlack", "Color").IsSystem());
    EXPECT_THROW(color_from_name("clNoSuchColour", "Color"), EReadError);
}

TEST(FontColor, AFixedColourThatWouldNotReadGivesWayToThePalettes) {
    struct Case {
        const char* name;
        QPalette palette;
        TColor color;
        QColor window_text, text, button_text;  // as shown
    };
    const QColor black(Qt::black), white(Qt::white), grey(0x32, 0x32, 0x32), dark(0x24, 0x24, 0x24);
    const QColor navy(0, 0, 128), light_grey(0xef, 0xef, 0xef);
    const Case cases[] = {
        {"black on light", palette_of(light_grey, white, light_grey, black), black, black, black, black},
        {"black on dark", palette_of(grey, dark, grey, white), black, white, white, white},
        {"navy on light", palette_of(light_grey, white, light_grey, black), navy, navy, navy, navy},
        // Light edit fields in a dark window: the window's text gives way,
        // the fields' keeps the colour.
        {"black on mixed", palette_of(grey, white, grey, QColor(0xee, 0xee, 0xee)), black,
         QColor(0xee, 0xee, 0xee), black, QColor(0xee, 0xee, 0xee)},
        {"the palette's own", palette_of(grey, dark, grey, white), clWindowText, white, white, white},
        {"a system colour that would not read", palette_of(grey, dark, grey, white),
         TColor::System(QPalette::Highlight), white, white, white},
        {"a system colour that reads", palette_of(grey, dark, grey, white), TColor::System(QPalette::BrightText),
         QColor(0xff, 0xff, 0x00), QColor(0xff, 0xff, 0x00), QColor(0xff, 0xff, 0x00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(c.palette);
        test::Host host;
        TLabel label(&host);
        apply_font_color(&host, c.color);
        EXPECT_EQ(label.palette().color(QPalette::WindowText), c.window_text);
        EXPECT_EQ(label.palette().color(QPalette::Text), c.text);
        EXPECT_EQ(label.palette().color(QPalette::ButtonText), c.button_text);
        EXPECT_FALSE(label.testAttribute(Qt::WA_SetPalette)) << "the child keeps taking its parent's";
    }
    QApplication::setPalette(QPalette());
}

TEST(FontColor, LegibleBackgroundDeepensAHighlightUntilItsTextReads) {
    const QColor highlight(0x30, 0x8c, 0xc6);
    ASSERT_LT(contrast_ratio(highlight, Qt::white), kMinContrast);
    const QColor deeper = legible_background(highlight, Qt::white);
    EXPECT_GE(contrast_ratio(deeper, Qt::white), kMinContrast);
    EXPECT_LT(deeper.lightnessF(), highlight.lightnessF());
    EXPECT_NEAR(deeper.hslHueF(), highlight.hslHueF(), 0.02) << "still the same blue";
    // Dark text on a dark highlight asks for a lighter one; a pair that
    // reads already stays.
    const QColor navy(0x20, 0x40, 0x80);
    EXPECT_GT(legible_background(navy, Qt::black).lightnessF(), navy.lightnessF());
    EXPECT_EQ(legible_background(QColor(0x1a, 0xeb, 0xff), Qt::black), QColor(0x1a, 0xeb, 0xff));
    EXPECT_NEAR(contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
}

// The sRGB power is worked out without libm; over every value a colour
// channel takes, it gives what std::pow gives, or the double next to it.
TEST(FontColor, TheSrgbPowerIsStdPowToTheLastUnit) {
    int same = 0;
    for (int step = 0; step <= 65535; ++step) {
        const double v = QColor::fromRgba64(static_cast<quint16>(step), 0, 0).redF();
        const double y = (v + 0.055) / 1.055;
        const double ours = srgb_power(y), theirs = std::pow(y, 2.4);
        if (ours == theirs) ++same;
        else ASSERT_EQ(std::nextafter(ours, theirs), theirs) << "channel " << step << ": " << ours << " against " << theirs;
    }
    EXPECT_GT(same, 65535 * 99 / 100) << "nearly always the very double";
    EXPECT_EQ(srgb_power(0), 0);
    EXPECT_EQ(srgb_power(1), 1);
    EXPECT_EQ(srgb_power(-1), 0);
}

TEST(LabelTest, FontStyleSetsExactlyTheNamedStyles) {
    test::Host host;
    TLabel label(&host);
    DefValue styles;
    styles.kind = DefValue::Kind::List;
    styles.items = {test::ident("fsItalic"), test::ident("fsUnderline")};
    label.SetProperty("Font.Style", styles);
    EXPECT_FALSE(label.Font().bold);
    EXPECT_TRUE(label.Font().italic);
    EXPECT_TRUE(label.Font().underline);
    styles.items = {test::ident("fsBold")};
    label.SetProperty("Font.Style", styles);
    EXPECT_TRUE(label.Font().bold);
    EXPECT_FALSE(label.Font().italic);
    EXPECT_FALSE(label.Font().underline);
}

}  // namespace
}  // namespace gestavo
