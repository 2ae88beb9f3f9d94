// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the main window as the program builds it, on the display and
// with the palette, fonts and scale of the environment it runs in.
//
//   appearance_probe layout
//       Builds and shows the window, then prints one line per figure:
//         window W H DPR
//         text ID X Y W H            where a text is drawn, window pixels
//         fit ID NEED HAVE WHAT      NEED must not exceed HAVE
//         arrow ID X Y W H           a spin button's arrow part
//         line ID X Y CX CY          a grid line's pixel and a cell's beside it
//         stop ID X Y W H            a keyboard stop: where its focus must
//                                    show (the calendar: its selected cell)
//         cell ID X Y W H [selected] a calendar cell with a text
//         widget ID X Y W H KIND     a keyboard stop's whole widget; KIND
//                                    is "own" for the calendar, which shows
//                                    its focus itself, "ring" for the rest
//   appearance_probe contrast SHOT.png LAYOUT.txt
//       For every `text` rectangle of LAYOUT, the WCAG contrast ratio of
//       the strongest ink in the screenshot against the rectangle's most
//       common colour:  contrast ID RATIO INK BACKGROUND
//   appearance_probe arrows SHOT.png LAYOUT.txt
//       The ink of each arrow, row by row:  arrow ID ROW-COVERAGE...
//       and its strongest contrast against the button:  arrow-contrast ID RATIO
//   appearance_probe lines SHOT.png LAYOUT.txt
//       Each grid line against the cell beside it:  line ID RATIO LINE CELL
//   appearance_probe focus-ring FOCUSED.png UNFOCUSED.png LAYOUT.txt ID
//       Whether the pixels that differ by 3:1 or more between the two
//       screenshots hold a closed outline, one pixel wide, round the stop
//       ID (each side from its edge inward by up to 3 device pixels, or
//       outward by up to 6):  ring ID RESULT COVERAGE changed=PIXELS
//       where RESULT is "whole at LEFT TOP RIGHT BOTTOM" or "broken".
//   appearance_probe focus-place FOCUSED.png NEXT.png LAYOUT.txt ID NEXT-ID
//       FOCUSED has the focus on stop ID, NEXT on stop NEXT-ID. Every pixel
//       that differs between them lies on one of the two widgets or, for
//       a widget that gets a focus ring, within its ring (2 logical pixels
//       round it, rounded out, and one device pixel more); the calendar
//       shows its focus inside itself and gets no ring. And the ring round
//       ID is 2 logical pixels wide, measured across the middle of each
//       side as the run of pixels changed by 3:1 or more just outside it
//       (exactly at a whole pixel ratio, to a device pixel at another):
//         place ID clean|stray=PIXELS@WxH+X+Y width=L,T,R,B want=W ok|bad
//       For the calendar, which frames its selected day inside the cell,
//       the frame instead: how many closed one-pixel rings from the
//       cell's edge inward the focus changes whole by 3:1 or more, to be 2
//       logical pixels as for a ring:
//         place ID clean|stray=... frame=N want=W ok|bad
//   appearance_probe cells SHOT.png LAYOUT.txt
//       For every calendar cell with a text, in a shot without the
//       calendar's focus: the ink (the pixels that are not the cell's most
//       common colour) and its distance from the cell's edges, in device
//       pixels, against the least a text must keep, the focus frame's 2
//       logical pixels in whole device pixels;
//       for the selected day also its highlight against the other days:
//         cell ID margin=L,T,R,B need=N ok|bad|empty [highlight=RATIO]
//   appearance_probe no-ring SHOT.png REFERENCE.png LAYOUT.txt ID
//       Whether the ring round stop ID shows in SHOT against REFERENCE, a
//       shot without it: pixels of the ring's place changed by 3:1 or
//       more:  no-ring ID clear|ringed changed=PIXELS
//
// The layout comes from the program's own code in this process; the
// pixels come from a screenshot of the real program, taken by the script
// that calls this.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTextBlock>
#include <QTimer>

#include "classlib/application.h"
#include "classlib/calendar.h"
#include "classlib/spinedit.h"
#include "ui/Setupdlg.h"

namespace {

using gestavo::GridCell;
using gestavo::TCalendar;

QWidget* g_form = nullptr;

QRect in_form(const QWidget* widget, QRect rect) {
    return QRect(widget->mapTo(g_form, rect.topLeft()), rect.size());
}

void text(const QString& id, QRect rect) {
    rect = rect.intersected(g_form->rect());
    if (rect.isEmpty()) return;
    std::printf("text %s %d %d %d %d\n", qPrintable(id), rect.x(), rect.y(), rect.width(), rect.height());
}

void fit(const QString& id, double need, double have, const char* what) {
    std::printf("fit %s %g %g %s\n", qPrintable(id), need, have, what);
}

// The rectangle a QLineEdit draws its text line in, as its paint event
// computes it: the style's contents, less the text margins, less two
// pixels on either side.
QRect line_edit_text_area(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly()) option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    r = r.marginsRemoved(edit->textMargins());
    return r.adjusted(2, 0, -2, 0);
}

void line_edit(const QString& id, const QLineEdit* edit, const QStringList& widest) {
    const QRect area = line_edit_text_area(edit);
    const QFontMetrics metrics(edit->font());
    text(id, in_form(edit, area));
    // A spin field shows a number that would not fit in a smaller font.
    const auto* spin = dynamic_cast<const gestavo::TSpinEdit*>(edit);
    for (const QString& value : widest) {
        const QFont font = spin ? spin->FontFor(value) : edit->font();
        const QFontMetrics shown(font);
        // Qt scrolls the text once its width and the cursor's pixel no
        // longer fit the line.
        fit(id + "[" + QString(value).replace(u' ', u'_') + "]", shown.horizontalAdvance(value) + 1, area.width(),
            "text-width");
        if (spin)
            std::printf("info %s[%s] shown at %.1f of %.1f pt\n", qPrintable(id), qPrintable(value),
                        QFontInfo(font).pointSizeF(), QFontInfo(edit->font()).pointSizeF());
    }
    fit(id + ".height", metrics.height(), area.height(), "text-height");
}

void label(const QString& id, const QLabel* label) {
    const QFontMetrics metrics(label->font());
    const QRect contents = label->contentsRect();
    const QRect ink = metrics.boundingRect(contents, int(label->alignment()), label->text());
    text(id, in_form(label, ink.intersected(contents)));
    fit(id, metrics.horizontalAdvance(label->text()), contents.width(), "caption-width");
    fit(id + ".height", metrics.height(), contents.height(), "caption-height");
    // The whole label lies inside the window.
    const QRect outer = in_form(label, label->rect());
    fit(id + ".right", outer.right() + 1, g_form->width(), "label-in-window");
    fit(id + ".bottom", outer.bottom() + 1, g_form->height(), "label-in-window");
}

void group_box(const QString& id, const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect caption = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    text(id + ".caption", in_form(box, caption));
    const QFontMetrics metrics(box->font());
    fit(id + ".caption", caption.x() + metrics.horizontalAdvance(box->title()), box->width(), "caption-width");
}

void combo_box(const QString& id, const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    if (const QLineEdit* edit = combo->lineEdit()) {
        line_edit(id, edit, items);
        return;
    }
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.currentText = combo->currentText();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics metrics(combo->font());
    const QRect ink = metrics.boundingRect(field, Qt::AlignLeft | Qt::AlignVCenter, combo->currentText());
    text(id, in_form(combo, ink.intersected(field)));
    for (const QString& item : items)
        fit(id + "[" + item + "]", metrics.horizontalAdvance(item), field.width(), "item-width");
}

void memo(const QString& id, const QPlainTextEdit* memo) {
    const QWidget* viewport = memo->viewport();
    text(id, in_form(viewport, viewport->rect().adjusted(2, 2, -2, -2)));
    // The bottom of the last line, in the viewport, against the viewport's
    // height.
    const QTextBlock last = memo->document()->lastBlock();
    const QPlainTextDocumentLayout* layout =
        qobject_cast<const QPlainTextDocumentLayout*>(memo->document()->documentLayout());
    double bottom = 0;
    int lines = 0;
    // The widest laid-out line, margins included, against the viewport's
    // width: lines wrapped at a width wider than the viewport are clipped.
    double widest = 0;
    const double margin = memo->document()->documentMargin();
    for (QTextBlock block = memo->document()->firstBlock(); block.isValid(); block = block.next()) {
        lines += block.layout() ? block.layout()->lineCount() : 1;
        if (block.layout())
            for (int i = 0; i < block.layout()->lineCount(); ++i)
                widest = std::max(widest, block.layout()->lineAt(i).naturalTextWidth() + 2 * margin);
    }
    fit(id + ".width", widest, viewport->width(), "memo-widest-line");
    if (layout) {
        // blockBoundingGeometry is protected; the layout gives the same.
        const QRectF geometry = layout->blockBoundingRect(last);
        double top = 0;
        for (QTextBlock block = memo->document()->firstBlock(); block != last; block = block.next())
            top += layout->blockBoundingRect(block).height();
        bottom = top + geometry.height() + memo->document()->documentMargin();
    }
    const QFontMetrics metrics(memo->font());
    const int rows = viewport->height() / metrics.lineSpacing();
    const QScrollBar* bar = memo->verticalScrollBar();
    const bool scrolls = memo->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && bar->maximum() > 0;
    std::printf("info %s lines=%d visible-rows=%d scrollable=%d shown at %.1f of %.1f pt\n", qPrintable(id), lines,
                rows, scrolls ? 1 : 0, QFontInfo(memo->font()).pointSizeF(),
                QFontInfo(memo->parentWidget()->font()).pointSizeF());
    // Every line shows whole: none below the bottom, and no scroll bar
    // that a reader would have to move to find the rest.
    fit(id + ".lines", bottom, viewport->height(), "memo-last-line-bottom");
    fit(id + ".scroll-bar", bar->isVisible() || scrolls ? 1 : 0, 0, "memo-needs-no-scroll-bar");
}

void calendar(const QString& id, const TCalendar* calendar) {
    // The texts as the cells show them: in the cells' font, which is made
    // smaller for a face too wide or too tall for them.
    const QFontMetrics metrics(calendar->CellFont());
    double widest = 0;
    int tallest = 0;
    bool header_done = false, day_done = false;
    const GridCell selected = calendar->Selected();
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 7; ++col) {
            const GridCell cell{row, col};
            const QString cell_text = calendar->CellText(cell);
            if (cell_text.isEmpty()) continue;
            widest = std::max<double>(widest, metrics.horizontalAdvance(cell_text));
            const QRect whole = in_form(calendar, calendar->CellRect(cell));
            std::printf("cell %s.%d.%d %d %d %d %d%s\n", qPrintable(id), row, col, whole.x(), whole.y(), whole.width(),
                        whole.height(), cell == selected ? " selected" : "");
            const QRect rect = whole.adjusted(1, 1, -1, -1);
            // A header cell, the selected day, and a day of two broad
            // digits, whose stems reach the full ink colour.
            const int day = calendar->DayAt(cell);
            if (row == 0 && !header_done) {
                text(id + ".header", rect);
                header_done = true;
            } else if (row > 0 && cell == selected) {
                // Inside the focus frame, which the shot shows: the
                // number against its highlight.
                text(id + ".selected", whole.adjusted(TCalendar::kFocusFrame, TCalendar::kFocusFrame,
                                                      -TCalendar::kFocusFrame, -TCalendar::kFocusFrame));
            } else if (row > 0 && !day_done && day >= 20 && day != 21) {
                text(id + ".day", rect);
                day_done = true;
            }
            tallest = std::max(tallest, metrics.tightBoundingRect(cell_text).height());
        }
    }
    std::printf("info %s cells shown at %.1f of %.1f pt\n", qPrintable(id), QFontInfo(calendar->CellFont()).pointSizeF(),
                QFontInfo(calendar->font()).pointSizeF());
    // The vertical line between two cells of the header row and of an
    // unselected week row, in the middle of their height, each with a
    // pixel of the cell on its left that no text reaches.
    for (const auto& [name, row] : {std::pair{".header", 0}, std::pair{".week", selected.row == 2 ? 3 : 2}}) {
        const QRect left = in_form(calendar, calendar->CellRect(GridCell{row, 0}));
        std::printf("line %s%s %d %d %d %d\n", qPrintable(id), name, left.right() + 1, left.center().y(), left.x() + 1,
                    left.y() + 1);
    }
    const QRect stop = in_form(calendar, calendar->CellRect(selected));
    std::printf("stop %s %d %d %d %d\n", qPrintable(id), stop.x(), stop.y(), stop.width(), stop.height());
    const QRect cell = calendar->CellRect(GridCell{0, 1});
    fit(id + ".cell", widest, cell.width(), "widest-cell-text");
    fit(id + ".cell.height", tallest, cell.height(), "cell-text-ink-height");
}

void spin_arrows(const QString& id, const QLineEdit* field) {
    for (const QWidget* child : field->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<const QLineEdit*>(child)) continue;
        const QRect r = in_form(child, child->rect());
        std::printf("arrow %s %d %d %d %d\n", qPrintable(id), r.x(), r.y(), r.width(), r.height());
    }
}

void report() {
    std::printf("window %d %d %g\n", g_form->width(), g_form->height(), g_form->devicePixelRatioF());
    std::printf("info font %s\n", qPrintable(QFontInfo(g_form->font()).family()));
    for (QWidget* widget : g_form->findChildren<QWidget*>()) {
        const QString id = widget->objectName();
        if (id.isEmpty() || !widget->isVisible()) continue;
        if (widget->focusPolicy() == Qt::StrongFocus) {
            const QRect r = in_form(widget, widget->rect());
            const bool own = dynamic_cast<TCalendar*>(widget) != nullptr;
            if (!own) std::printf("stop %s %d %d %d %d\n", qPrintable(id), r.x(), r.y(), r.width(), r.height());
            std::printf("widget %s %d %d %d %d %s\n", qPrintable(id), r.x(), r.y(), r.width(), r.height(),
                        own ? "own" : "ring");
        }
        if (auto* c = dynamic_cast<TCalendar*>(widget)) calendar(id, c);
        else if (auto* c = qobject_cast<QComboBox*>(widget)) combo_box(id, c);
        else if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            QStringList widest{e->text()};
            if (id == "year") widest << QStringLiteral("10000") << QStringLiteral("-1000");
            if (id == "cycle_length") widest << QStringLiteral("100");
            if (id == "Due_date") {
                // The widest of the due date's shapes, "Www DD, Mmm YYYY".
                const QFontMetrics metrics(e->font());
                QString wide;
                for (const char* weekday : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})
                    for (const char* month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
                                              "Oct", "Nov", "Dec"}) {
                        const QString candidate = QStringLiteral("%1 28, %2 2028").arg(weekday, month);
                        if (metrics.horizontalAdvance(candidate) > metrics.horizontalAdvance(wide)) wide = candidate;
                    }
                widest << wide;
            }
            line_edit(id, e, widest);
            if (id == "year" || id == "cycle_length") spin_arrows(id, e);
        } else if (auto* l = qobject_cast<QLabel*>(widget)) label(id, l);
        else if (auto* g = qobject_cast<QGroupBox*>(widget)) group_box(id, g);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(widget)) memo(id, m);
    }
    std::fflush(stdout);
}

int layout(int argc, char** argv) {
    using namespace gestavo;
    TApplication application(argc, argv, {});
    application.CreateForm(FrmSetup);
    g_form = FrmSetup;
    // Measured once the window is shown and laid out.
    QTimer::singleShot(700, [] {
        report();
        QCoreApplication::exit(0);
    });
    return application.Run();
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Layout {
    double ratio = 1;
    std::vector<std::pair<std::string, QRect>> texts, arrows, stops;
    std::vector<std::pair<std::string, std::pair<QPoint, QPoint>>> lines;
    struct Cell {
        std::string id;
        QRect rect;
        bool selected = false;
    };
    std::vector<Cell> cells;
    struct Widget {
        QRect rect;
        bool ring = true;
    };
    std::map<std::string, Widget> widgets;
};

Layout read_layout(const char* path) {
    Layout result;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, id;
        words >> kind;
        if (kind == "window") {
            int w, h;
            words >> w >> h >> result.ratio;
        } else if (kind == "line") {
            int x, y, cx, cy;
            words >> id >> x >> y >> cx >> cy;
            result.lines.emplace_back(id, std::pair{QPoint(x, y), QPoint(cx, cy)});
        } else if (kind == "widget") {
            int x, y, w, h;
            std::string how;
            words >> id >> x >> y >> w >> h >> how;
            result.widgets[id] = {QRect(x, y, w, h), how != "own"};
        } else if (kind == "cell") {
            int x, y, w, h;
            std::string mark;
            words >> id >> x >> y >> w >> h >> mark;
            result.cells.push_back({id, QRect(x, y, w, h), mark == "selected"});
        } else if (kind == "text" || kind == "arrow" || kind == "stop") {
            int x, y, w, h;
            words >> id >> x >> y >> w >> h;
            (kind == "text" ? result.texts : kind == "arrow" ? result.arrows : result.stops)
                .emplace_back(id, QRect(x, y, w, h));
        }
    }
    return result;
}

QRect device_rect(QRect r, double ratio) {
    const int left = int(std::ceil(r.x() * ratio)), top = int(std::ceil(r.y() * ratio));
    const int right = int(std::floor((r.x() + r.width()) * ratio)), bottom = int(std::floor((r.y() + r.height()) * ratio));
    return QRect(left, top, right - left, bottom - top);
}

int measure_contrast(const char* shot, const char* layout_path) {
    const QImage image = QImage(QString::fromLocal8Bit(shot)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", shot);
        return 2;
    }
    const Layout layout = read_layout(layout_path);
    for (const auto& [id, logical] : layout.texts) {
        const QRect r = device_rect(logical, layout.ratio).intersected(image.rect());
        std::map<QRgb, int> counts;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) & 0xffffff];
        if (counts.empty()) continue;
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        // The ink: the colours from the farthest in contrast from the
        // background down, until they cover three pixels, so that a stray
        // pixel or two of a frame do not count as text; the last of them.
        // Thin light strokes on a dark ground, smoothed, may have no one
        // shade on three pixels.
        std::vector<std::pair<double, QRgb>> by_contrast;
        for (const auto& [colour, n] : counts) by_contrast.emplace_back(contrast(colour, background), colour);
        std::sort(by_contrast.rbegin(), by_contrast.rend());
        QRgb ink = background;
        double best = 1;
        int covered = 0;
        for (const auto& [ratio, colour] : by_contrast) {
            covered += counts[colour];
            if (covered >= 3) {
                best = ratio, ink = colour;
                break;
            }
        }
        std::printf("contrast %s %.2f #%06x #%06x\n", id.c_str(), best, ink, background);
    }
    return 0;
}

int measure_arrows(const char* shot, const char* layout_path) {
    const QImage image = QImage(QString::fromLocal8Bit(shot)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return 2;
    const Layout layout = read_layout(layout_path);
    for (const auto& [id, logical] : layout.arrows) {
        const QRect button = device_rect(logical, layout.ratio).intersected(image.rect());
        // Each half of the button holds one triangle; its rows' darkness
        // (0 to 1 per pixel, against the button face at the half's corner).
        for (int half = 0; half < 2; ++half) {
            const QRect part(button.x() + 2, button.y() + half * button.height() / 2 + 2, button.width() - 4,
                             button.height() / 2 - 4);
            const QRgb face = image.pixel(part.x(), part.y());
            std::printf("arrow %s.%s", id.c_str(), half == 0 ? "up" : "down");
            double strongest = 1;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                double row = 0;
                for (int x = part.left(); x <= part.right(); ++x) {
                    const double d = std::abs(qGray(image.pixel(x, y)) - qGray(face)) / 255.0;
                    row += d;
                    strongest = std::max(strongest, contrast(image.pixel(x, y), face));
                }
                if (row > 0.05) std::printf(" %.2f", row);
            }
            std::printf("\n");
            // The arrow against its button, as a graphic must read.
            std::printf("arrow-contrast %s.%s %.2f\n", id.c_str(), half == 0 ? "up" : "down", strongest);
        }
    }
    return 0;
}

int measure_lines(const char* shot, const char* layout_path) {
    const QImage image = QImage(QString::fromLocal8Bit(shot)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return 2;
    const Layout layout = read_layout(layout_path);
    // The device pixel that lies wholly inside a logical one.
    const auto at = [&](QPoint p) {
        return image.pixel(std::min(image.width() - 1, int(std::ceil(p.x() * layout.ratio))),
                           std::min(image.height() - 1, int(std::ceil(p.y() * layout.ratio))));
    };
    for (const auto& [id, points] : layout.lines) {
        const QRgb line = at(points.first), cell = at(points.second);
        std::printf("line %s %.2f #%06x #%06x\n", id.c_str(), contrast(line, cell), line & 0xffffff, cell & 0xffffff);
    }
    return 0;
}

int measure_focus_ring(const char* focused_path, const char* unfocused_path, const char* layout_path,
                       const std::string& id) {
    const QImage focused = QImage(QString::fromLocal8Bit(focused_path)).convertToFormat(QImage::Format_RGB32);
    const QImage unfocused = QImage(QString::fromLocal8Bit(unfocused_path)).convertToFormat(QImage::Format_RGB32);
    if (focused.isNull() || unfocused.isNull() || focused.size() != unfocused.size()) {
        std::fprintf(stderr, "cannot compare %s with %s\n", focused_path, unfocused_path);
        return 2;
    }
    const Layout layout = read_layout(layout_path);
    const auto stop = std::find_if(layout.stops.begin(), layout.stops.end(), [&](auto& s) { return s.first == id; });
    if (stop == layout.stops.end()) {
        std::fprintf(stderr, "no keyboard stop %s in the layout\n", id.c_str());
        return 2;
    }
    // Which pixels the focus changes by 3:1 or more.
    const int w = focused.width(), h = focused.height();
    std::vector<char> mask(std::size_t(w) * h);
    int changed_pixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            changed_pixels += mask[std::size_t(y) * w + x] = contrast(focused.pixel(x, y), unfocused.pixel(x, y)) >= 3.0;
    const auto changed = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && mask[std::size_t(y) * w + x]; };
    // The stop's edge in device pixels, and the one-pixel rings round it
    // whose sides lie from 3 pixels inside to 6 outside, each side on its
    // own: at a fractional pixel ratio a line round a rectangle may lie a
    // pixel farther out on one side than on another. The most changed.
    const QRect r = stop->second;
    const QRect edge(int(std::floor(r.x() * layout.ratio)), int(std::floor(r.y() * layout.ratio)),
                     int(std::ceil(r.width() * layout.ratio)), int(std::ceil(r.height() * layout.ratio)));
    double best = 0;
    QMargins best_offsets;
    for (int top = -3; top <= 6; ++top)
        for (int bottom = -3; bottom <= 6; ++bottom)
            for (int left = -3; left <= 6; ++left)
                for (int right = -3; right <= 6; ++right) {
                    const QRect ring = edge.adjusted(-left, -top, right, bottom);
                    if (ring.width() < 3 || ring.height() < 3) continue;
                    int on = 0, all = 0;
                    const auto count = [&](int x, int y) { ++all, on += changed(x, y); };
                    for (int x = ring.left(); x <= ring.right(); ++x) count(x, ring.top()), count(x, ring.bottom());
                    for (int y = ring.top() + 1; y < ring.bottom(); ++y) count(ring.left(), y), count(ring.right(), y);
                    const double coverage = double(on) / all;
                    if (coverage > best) best = coverage, best_offsets = QMargins(left, top, right, bottom);
                }
    if (best >= 1.0)
        std::printf("ring %s whole at %+d%+d%+d%+d 1.00 changed=%d\n", id.c_str(), best_offsets.left(),
                    best_offsets.top(), best_offsets.right(), best_offsets.bottom(), changed_pixels);
    else
        std::printf("ring %s broken %.2f changed=%d\n", id.c_str(), best, changed_pixels);
    return 0;
}

// The focus ring's width in logical pixels, as the window must show it.
constexpr double kRingWidth = 2;

// A widget's place in device pixels, rounded out.
QRect device_bounds(QRect r, double ratio) {
    const int left = int(std::floor(r.x() * ratio)), top = int(std::floor(r.y() * ratio));
    const int right = int(std::ceil((r.x() + r.width()) * ratio)), bottom = int(std::ceil((r.y() + r.height()) * ratio));
    return QRect(left, top, right - left, bottom - top);
}

// The device pixels a rectangle is filled on: its edges scaled and
// rounded, as the raster engine fills one without antialiasing.
QRect filled_rect(QRect r, double ratio) {
    const int left = int(std::lround(r.x() * ratio)), top = int(std::lround(r.y() * ratio));
    const int right = int(std::lround((r.x() + r.width()) * ratio)), bottom = int(std::lround((r.y() + r.height()) * ratio));
    return QRect(left, top, right - left, bottom - top);
}

// Where a widget's focus may change pixels: on it, and for one with a
// ring, the ring round it, rounded out, with a device pixel to spare.
QRect focus_zone(const Layout::Widget& widget, double ratio) {
    const QRect bounds = device_bounds(widget.rect, ratio);
    if (!widget.ring) return bounds;
    const int out = int(std::ceil(kRingWidth * ratio)) + 1;
    return bounds.adjusted(-out, -out, out, out);
}

bool read_pair(const char* a_path, const char* b_path, QImage& a, QImage& b) {
    a = QImage(QString::fromLocal8Bit(a_path)).convertToFormat(QImage::Format_RGB32);
    b = QImage(QString::fromLocal8Bit(b_path)).convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || b.isNull() || a.size() != b.size()) {
        std::fprintf(stderr, "cannot compare %s with %s\n", a_path, b_path);
        return false;
    }
    return true;
}

int measure_focus_place(const char* focused_path, const char* next_path, const char* layout_path,
                        const std::string& id, const std::string& next_id) {
    QImage focused, next;
    if (!read_pair(focused_path, next_path, focused, next)) return 2;
    const Layout layout = read_layout(layout_path);
    const auto stop = layout.widgets.find(id), following = layout.widgets.find(next_id);
    if (stop == layout.widgets.end() || following == layout.widgets.end()) {
        std::fprintf(stderr, "no keyboard stop %s or %s in the layout\n", id.c_str(), next_id.c_str());
        return 2;
    }
    const double r = layout.ratio;
    const QRect zone = focus_zone(stop->second, r), next_zone = focus_zone(following->second, r);
    int stray = 0;
    QRect where;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            if (zone.contains(x, y) || next_zone.contains(x, y) || focused.pixel(x, y) == next.pixel(x, y)) continue;
            ++stray;
            where |= QRect(x, y, 1, 1);
        }
    std::printf("place %s ", id.c_str());
    if (stray) std::printf("stray=%d@%dx%d%+d%+d", stray, where.width(), where.height(), where.x(), where.y());
    else std::printf("clean");
    if (!stop->second.ring) {
        // The calendar: the closed rings inside its selected cell, from
        // the cell's edge (its pixels as the cell is filled: the edges
        // scaled and rounded) inward, that the focus changes whole.
        const auto cell = std::find_if(layout.stops.begin(), layout.stops.end(), [&](auto& s) { return s.first == id; });
        if (cell == layout.stops.end()) {
            std::printf("\n");
            return 0;
        }
        const QRect edge = filled_rect(cell->second, r);
        const auto strong = [&](int x, int y) { return contrast(focused.pixel(x, y), next.pixel(x, y)) >= 3.0; };
        int frame = 0;
        for (;; ++frame) {
            const QRect ring = edge.adjusted(frame, frame, -frame, -frame).intersected(focused.rect());
            if (ring.width() < 3 || ring.height() < 3) break;
            bool whole = true;
            for (int x = ring.left(); x <= ring.right(); ++x) whole = whole && strong(x, ring.top()) && strong(x, ring.bottom());
            for (int y = ring.top(); y <= ring.bottom(); ++y) whole = whole && strong(ring.left(), y) && strong(ring.right(), y);
            if (!whole) break;
        }
        const double want = kRingWidth * r;
        const bool ok = std::abs(frame - want) <= (r == std::floor(r) ? 0 : 1) && frame >= 2;
        std::printf(" frame=%d want=%.2f %s\n", frame, want, ok ? "ok" : "bad");
        return 0;
    }
    // Across the middle of each side, from the widget's edge outward: the
    // run of pixels that the focus changes by 3:1 or more, begun at most
    // one device pixel from the edge.
    const QRect edge = device_bounds(stop->second.rect, r);
    const auto changed = [&](int x, int y) {
        return focused.rect().contains(x, y) && contrast(focused.pixel(x, y), next.pixel(x, y)) >= 3.0;
    };
    const auto run = [&](QPoint first_outside, QPoint step) {
        QPoint p = first_outside;
        if (!changed(p.x(), p.y())) p += step;
        int n = 0;
        while (n < 12 && changed(p.x(), p.y())) ++n, p += step;
        return n;
    };
    const QPoint middle = edge.center();
    const int left = run(QPoint(edge.left() - 1, middle.y()), QPoint(-1, 0));
    const int top = run(QPoint(middle.x(), edge.top() - 1), QPoint(0, -1));
    const int right = run(QPoint(edge.right() + 1, middle.y()), QPoint(1, 0));
    const int bottom = run(QPoint(middle.x(), edge.bottom() + 1), QPoint(0, 1));
    // At a whole ratio the width is exact. At a fractional one the
    // widget's edges fall between device pixels, and a side may come out
    // a device pixel wider or narrower.
    const double want = kRingWidth * r;
    const double slack = r == std::floor(r) ? 0 : 1;
    const int sides[] = {left, top, right, bottom};
    const bool ok =
        std::all_of(std::begin(sides), std::end(sides), [&](int n) { return std::abs(n - want) <= slack; });
    std::printf(" width=%d,%d,%d,%d want=%.2f %s\n", left, top, right, bottom, want, ok ? "ok" : "bad");
    return 0;
}

int measure_no_ring(const char* shot_path, const char* reference_path, const char* layout_path, const std::string& id) {
    QImage shot, reference;
    if (!read_pair(shot_path, reference_path, shot, reference)) return 2;
    const Layout layout = read_layout(layout_path);
    const auto stop = layout.widgets.find(id);
    if (stop == layout.widgets.end() || !stop->second.ring) {
        std::fprintf(stderr, "no keyboard stop %s with a ring in the layout\n", id.c_str());
        return 2;
    }
    const QRect zone = focus_zone(stop->second, layout.ratio), inside = device_bounds(stop->second.rect, layout.ratio);
    int changed = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            if (!inside.contains(x, y) && shot.rect().contains(x, y) &&
                contrast(shot.pixel(x, y), reference.pixel(x, y)) >= 3.0)
                ++changed;
    std::printf("no-ring %s %s changed=%d\n", id.c_str(), changed ? "ringed" : "clear", changed);
    return 0;
}

int measure_cells(const char* shot, const char* layout_path) {
    const QImage image = QImage(QString::fromLocal8Bit(shot)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return 2;
    const Layout layout = read_layout(layout_path);
    const double r = layout.ratio;
    // A text keeps clear of its cell's grid lines by the width of the
    // focus frame drawn inside the selected day, two logical pixels, as
    // whole device pixels, rounded down: so that it meets neither.
    const int need = std::max(2, int(std::floor(2 * r + 1e-9)));
    const auto common = [&](const QRect& rect) {
        std::map<QRgb, int> counts;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) ++counts[image.pixel(x, y) & 0xffffff];
        return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    };
    // The days' own background, the most common colour of the week cells
    // but the selected one, to hold the highlight against.
    std::map<QRgb, int> day_backs;
    for (const auto& cell : layout.cells)
        if (!cell.selected && cell.id.find(".0.") == std::string::npos)
            ++day_backs[common(filled_rect(cell.rect, r).intersected(image.rect()))];
    const QRgb day_back = day_backs.empty() ? 0xffffff
        : std::max_element(day_backs.begin(), day_backs.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    for (const auto& cell : layout.cells) {
        const QRect rect = filled_rect(cell.rect, r).intersected(image.rect());
        if (rect.isEmpty()) continue;
        const QRgb back = common(rect);
        QRect ink;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if ((image.pixel(x, y) & 0xffffff) != back) ink |= QRect(x, y, 1, 1);
        std::printf("cell %s ", cell.id.c_str());
        if (ink.isNull()) {
            std::printf("margin=none need=%d empty", need);
        } else {
            const int left = ink.left() - rect.left(), top = ink.top() - rect.top();
            const int right = rect.right() - ink.right(), bottom = rect.bottom() - ink.bottom();
            const bool ok = std::min({left, top, right, bottom}) >= need;
            std::printf("margin=%d,%d,%d,%d need=%d %s", left, top, right, bottom, need, ok ? "ok" : "bad");
        }
        if (cell.selected) std::printf(" highlight=%.2f", contrast(back, day_back));
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "layout") {
        int qt_argc = 1;
        return layout(qt_argc, argv);
    }
    if (mode == "contrast" && argc == 4) return measure_contrast(argv[2], argv[3]);
    if (mode == "arrows" && argc == 4) return measure_arrows(argv[2], argv[3]);
    if (mode == "lines" && argc == 4) return measure_lines(argv[2], argv[3]);
    if (mode == "cells" && argc == 4) return measure_cells(argv[2], argv[3]);
    if (mode == "focus-ring" && argc == 6) return measure_focus_ring(argv[2], argv[3], argv[4], argv[5]);
    if (mode == "focus-place" && argc == 7) return measure_focus_place(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (mode == "no-ring" && argc == 6) return measure_no_ring(argv[2], argv[3], argv[4], argv[5]);
    std::fprintf(stderr,
                 "usage: appearance_probe layout | contrast SHOT LAYOUT | arrows SHOT LAYOUT | lines SHOT LAYOUT | cells SHOT LAYOUT"
                 " | focus-ring FOCUSED UNFOCUSED LAYOUT ID | focus-place FOCUSED NEXT LAYOUT ID NEXT-ID"
                 " | no-ring SHOT REFERENCE LAYOUT ID\n");
    return 2;
}
