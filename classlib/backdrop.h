// SPDX-License-Identifier: GPL-3.0-or-later
// An opaque line edit: what shows through its rounded corners, and its
// panel, kept as one picture.
//
// A line edit's panel (Qt's style draws it in every paint) is a rounded
// frame over what lies beneath the edit; drawing it costs more than the
// text. The edit paints the picture instead, and Qt's line edit then
// draws only the text, selection and cursor over it. The picture is made
// with the style's own drawing, for the panel's state (focus, hover,
// enabled...), size, palette and pixel ratio, over a picture of the
// ancestors beneath the edit. A new state draws the panel again over the
// kept picture of the ancestors; a paint of an ancestor where the edit
// lies makes both again. Where the edit's corner falls between device
// pixels (some fractional scales) the style draws the panel in every
// paint, as before, over the ancestors' picture. Nothing but the edit's
// ancestors may lie beneath it.
//
// The edit gets a style of its own, the application's with one
// difference: while the edit paints over its picture, it draws no panel
// for that edit.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPixmap>
#include <QStyleOptionFrame>

class QPainter;
class QPaintEvent;

namespace gestavo {

class PanelBackdrop : public QObject {
public:
    // The edit gets the style that skips the panel while Paint draws it.
    // The backdrop watches the edit itself (a move, a new size, palette or
    // style drops the picture) and the ancestors it was made from.
    explicit PanelBackdrop(QLineEdit* edit);

    // Draws the picture, then Qt's line edit over it, with `panel` the
    // edit's panel option (initStyleOption).
    template <class PaintText>
    void Paint(const QStyleOptionFrame& panel, PaintText&& paint_text) {
        if (!DrawPicture(panel)) return paint_text();
        SkipPanel skip(edit_);
        paint_text();
    }

    // The picture is made again at the next paint.
    void Drop() {
        beneath_ = QPixmap();
        picture_ = QPixmap();
    }
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An ancestor's paint where the edit lies drops the picture.
    void Watch(QObject* watched, QEvent* event);

    struct SkipPanel {
        explicit SkipPanel(const QWidget* edit);
        ~SkipPanel();
        const QWidget* previous;
    };
    // Whether the panel was in what it drew: not where the edit's corner
    // falls between device pixels, where the style's drawing would fall
    // on other pixels in a picture.
    bool DrawPicture(const QStyleOptionFrame& panel);
    const QPixmap& Beneath();
    void Make(const QStyleOptionFrame& panel);

    QLineEdit* edit_;
    // What lies beneath, and that with the panel over it: null until
    // painted, and after an ancestor painted; a new state of the panel
    // makes the second again from the first.
    QPixmap beneath_;
    QPixmap picture_;
    bool painting_ = false;
    // What the picture was made for.
    QStyleOptionFrame made_for_;
    qreal ratio_ = 0;
};

}  // namespace gestavo
