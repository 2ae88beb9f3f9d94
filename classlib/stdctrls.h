// SPDX-License-Identifier: GPL-3.0-or-later
// The simple controls: read-only edit and memo, label, group box, bevel.
#pragma once

#include <QBasicTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

#include "classlib/backdrop.h"
#include "classlib/control.h"

namespace gestavo {

// A one-line edit. Read-only here; focusing it selects nothing.
//
// With AnnounceChanges a change of its text is said to assistive
// technology as "<accessible name> <text>": once the text has stayed as it
// is for a moment (0.4 s), so that the changes of one action, or of a
// burst of keys (a number typed, a key held down), are said once, with the
// text they end on; and not at all when the text ends up as it was. What
// the edit shows before its window is first shown is not announced.
//
// It is opaque: a new text repaints the edit alone, not the group box or
// form beneath it. What shows through its rounded corners, and its frame,
// are kept as a picture (PanelBackdrop). Nothing but its ancestors may lie
// beneath it.
class TEdit : public QLineEdit, public TControl {
public:
    explicit TEdit(QWidget* parent);
    const char* ClassName() const override { return "TEdit"; }

    std::string Text() const { return text().toStdString(); }
    void SetText(const std::string& text);
    // Writing the text it already shows changes nothing.
    void SetText(const QString& text);
    void SetText(const char* text) { SetText(QString::fromUtf8(text)); }

    bool AnnounceChanges() const { return announce_changes_; }
    void SetAnnounceChanges(bool announce);

    void SetProperty(const std::string& name, const DefValue& value) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool auto_select_ = true;
    bool announce_changes_ = false;
    // The text last announced, or shown before the window was; the timer
    // runs from the last change until the text has stayed long enough.
    QString announced_;
    QBasicTimer announce_timer_;
    PanelBackdrop backdrop_;
};

// A multi-line text; read-only here. Its lines wrap at its width; without
// a scroll bar of the definition's, its font is made as much smaller as
// they need to show whole.
class TMemo : public QPlainTextEdit, public TControl {
public:
    explicit TMemo(QWidget* parent);
    const char* ClassName() const override { return "TMemo"; }
    void SetProperty(const std::string& name, const DefValue& value) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Whether the lines, wrapped at the memo's width in `font`, fit its
    // height.
    bool LinesFit(const QFont& font) const;
    // The largest size of `base` at which the lines fit, and whether they
    // do (not even at the smallest size: then they need a bar).
    FittedFont FittingFont(const QFont& base) const;
    void FitLines();
    // The smallest share of its size that a font is made to fit.
    static constexpr qreal kMinFontShare = 0.6;
    bool vertical_bar_ = false;
    bool fitting_ = false;
};

// A caption. Its size follows its caption and its left edge stays; it
// paints its own background. FocusControl names the control it labels:
// assistive technology then reads the two as label and labelled, and a
// control without an accessible name of its own is named by the caption.
class TLabel : public QLabel, public TControl {
public:
    explicit TLabel(QWidget* parent);
    const char* ClassName() const override { return "TLabel"; }
    bool TakesFocus() const override { return false; }

    std::string Caption() const { return text().toStdString(); }
    void SetCaption(const std::string& caption);

    void SetProperty(const std::string& name, const DefValue& value) override;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    // Also a font that comes from the parent changes the size.
    void changeEvent(QEvent* event) override;
    void Loaded() override;

private:
    void AdjustBounds();
    bool auto_size_ = true;
    bool fitting_ = false;
    std::string focus_control_;
};

// A framed group with a caption. Hiding it hides what is inside; focus
// inside it is dropped, not passed on.
class TGroupBox : public QGroupBox, public TControl {
public:
    explicit TGroupBox(QWidget* parent);
    const char* ClassName() const override { return "TGroupBox"; }
    bool TakesFocus() const override { return false; }

    void SetVisible(bool visible);
    void SetProperty(const std::string& name, const DefValue& value) override;

    // Puts the picture the style draws group boxes' frames from into the
    // pixmap cache without loading every image plugin, once.
    static void PreloadFramePicture(const QStyle* style);
    // The key under which QPixmap::load caches the picture of a file.
    static QString PictureCacheKey(const QString& path);
    // The compiled-in pixels of the picture at `path`, while the file
    // there is the one they were decoded from; else a null image.
    static QImage CompiledInFramePicture(const QString& path);

protected:
    // The frame and caption, and the focus ring of a control inside.
    void paintEvent(QPaintEvent* event) override;
};

// A sunken frame. Inside the frame it paints nothing: controls that lie
// over it and repaint (a list showing a new entry) leave it unpainted.
class TBevel : public QFrame, public TControl {
public:
    explicit TBevel(QWidget* parent);
    const char* ClassName() const override { return "TBevel"; }
    bool TakesFocus() const override { return false; }
    void SetProperty(const std::string& name, const DefValue& value) override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace gestavo
