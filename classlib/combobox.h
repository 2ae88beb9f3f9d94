// SPDX-License-Identifier: GPL-3.0-or-later
// A drop-down list, with an edit field (csDropDown) or without
// (csDropDownList).
//
// OnChange is raised once for every pick by mouse or keyboard, also when
// the same entry is picked again, after the field shows it; and, with an
// edit field, once for every edit of its text. Setting the selected index
// from the program raises nothing.
#pragma once

#include <QComboBox>
#include <QString>

#include "classlib/backdrop.h"
#include "classlib/control.h"

namespace gestavo {

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public QComboBox, public TControl {
public:
    explicit TComboBox(QWidget* parent);
    const char* ClassName() const override { return "TComboBox"; }

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);

    // -1 when no entry is selected.
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);

    std::string Text() const { return currentText().toStdString(); }
    void SetText(const std::string& text);

    TNotifyEvent OnChange;

    void SetProperty(const std::string& name, const DefValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void Loaded() override { FitItems(); }

private:
    // The entry a key picks in the closed list, if it picks one.
    std::optional<int> KeyTarget(const QKeyEvent* event) const;
    void PickByKey(int index);
    // The entry at `index` is now shown: the list's view selects it, and
    // assistive technology hears of the new text.
    void ShowEntry(int index);
    void ConnectEditor();
    void SelectNamedEntry(const QString& text);
    void FitItems();

    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    bool fitting_ = false;
    QString shown_;  // the entry shown when it last changed
    ShortcutOverrideAnswers pick_key_overrides_;
    // Opaque: the box and what shows through its corners are one kept
    // picture, so that a new entry repaints neither the window beneath
    // nor the style's frame.
    ComboBackdrop backdrop_;
};

}  // namespace gestavo
