// SPDX-License-Identifier: GPL-3.0-or-later
// Opaque controls with see-through corners: what shows through them kept
// as a picture, and their own look over it kept as another.
//
// A line edit's panel and a combo box's frame are rounded shapes over what
// lies beneath the control; Qt paints the ancestors beneath and then the
// style's drawing in every paint, which costs more than the text. The
// control paints a kept picture instead: the ancestors beneath it, with
// the style's own drawing over them, for the control's state (focus,
// hover, enabled...), size, palette and pixel ratio. A new state draws
// the style's part again over the kept picture of the ancestors; a paint
// of an ancestor where the control lies makes both again. Where the
// control's corner falls between device pixels (some fractional scales)
// the style draws in every paint, as before, over the ancestors' picture.
// Nothing but the control's ancestors may lie beneath it.
#pragma once

#include <functional>

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

class QPainter;
class QPaintEvent;

namespace gestavo {

// `picture` in a format without alpha where every pixel of it is opaque,
// else null. Painted onto the window, a picture without alpha is copied
// row by row, one with alpha blended pixel by pixel, to the same pixels.
QPixmap opaque_picture(const QPixmap& picture);

// What lies beneath a control: its ancestors' painting where it lies. The
// control is made opaque. Its move, a new size, palette, style or font, and
// an ancestor's paint where it lies, drop the picture and what was made
// from it.
class Backdrop : public QObject {
public:
    explicit Backdrop(QWidget* control);

    // The pictures are made again at the next paint.
    void Drop() {
        beneath_ = QPixmap();
        DropLook();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Drops what was made from the picture of what lies beneath.
    virtual void DropLook() = 0;
    // The control is shown, moved, resized, or has a new font, palette or
    // style.
    virtual void Placed() {}
    // Whether the control's top left corner lies on a device pixel, where
    // a picture's pixels fall where the style's drawing would.
    bool OnWholePixels() const;
    // The ancestors' painting where the control lies, at its pixel ratio.
    const QPixmap& Beneath();
    // A copy of Beneath() with a painter on it, set up as a painter on the
    // control starts (font, pen, background); without alpha where it came
    // out opaque (opaque_picture).
    QPixmap LookOver(const std::function<void(QPainter&)>& draw);

    QWidget* control_;

private:
    // An ancestor's paint where the control lies drops the pictures.
    void Watch(QObject* watched, QEvent* event);

    QPixmap beneath_;
    bool painting_ = false;
};

// A line edit's panel over what lies beneath it. The edit gets a style of
// its own, the application's with one difference: while the edit paints
// over its picture, it draws no panel for that edit.
class PanelBackdrop : public Backdrop {
public:
    explicit PanelBackdrop(QLineEdit* edit);

    // Draws the picture, then Qt's line edit over it, with `panel` the
    // edit's panel option (initStyleOption).
    template <class PaintText>
    void Paint(const QStyleOptionFrame& panel, PaintText&& paint_text) {
        if (!DrawPicture(panel)) return paint_text();
        SkipPanel skip(control_);
        paint_text();
    }

protected:
    void DropLook() override { picture_ = QPixmap(); }

private:
    struct SkipPanel {
        explicit SkipPanel(const QWidget* edit);
        ~SkipPanel();
        const QWidget* previous;
    };
    // Whether the panel was in what it drew (see OnWholePixels).
    bool DrawPicture(const QStyleOptionFrame& panel);

    // What lies beneath with the panel over it: null until painted; a new
    // state of the panel makes it again.
    QPixmap picture_;
    QStyleOptionFrame made_for_;
};

// A combo box as Qt paints it (the frame, the arrow, the entry's icon, and
// its text where there is no edit field), over what lies beneath it.
class ComboBackdrop : public Backdrop {
public:
    explicit ComboBackdrop(QComboBox* combo);

    // Paints the combo box from its picture, made for `option`
    // (initStyleOption) when it was made for another. False where the
    // box's corner falls between device pixels, or its text's size follows
    // the device: there the box is not opaque, Qt paints what lies beneath
    // it, and the caller paints the box over it as Qt does.
    bool Paint(const QStyleOptionComboBox& option);

protected:
    void DropLook() override { picture_ = QPixmap(); }
    void Placed() override;

private:
    // Whether the box paints from a picture where it is now.
    bool Pictured() const;

    QPixmap picture_;
    QStyleOptionComboBox made_for_;
};

}  // namespace gestavo
