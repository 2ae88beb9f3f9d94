// SPDX-License-Identifier: GPL-3.0-or-later
// A fairer yardstick of the start-up benchmark: the bare window of
// bare_window.cpp with one line of text in it. Laying the window out
// before it is shown measures the text, so the font set-up that any
// window showing text needs (fontconfig's configuration, the font list,
// one font engine) happens before the map, as it does in the program.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("BareText"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Gestavo: due dates"), &window));
    window.setFixedSize(488, 294);
    window.show();
    return QApplication::exec();
}
