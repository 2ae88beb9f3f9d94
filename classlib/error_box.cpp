// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/error_box.h"

#include <QMessageBox>
#include <QWidget>

namespace gestavo {

namespace {

constexpr int kMaxMessageLength = 255;
constexpr int kMaxCaptionLength = 63;
constexpr int kMaxClassNameLength = 31;

// A message box that stands centred over the window it belongs to. A
// message box settles its size only as it is shown, after Qt has placed
// it by the size it had before; so it is placed again then, still before
// it is mapped.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QWidget* owner = parentWidget();
        if (!owner || !owner->isVisible()) return;
        const QPoint centre = owner->geometry().center();
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
};

}  // namespace

void show_error_box(const std::string& message, const QString& title, QWidget* owner) {
    QString text = QString::fromStdString(message).left(kMaxMessageLength);
    text += u'.';
    CentredMessageBox box(QMessageBox::Critical, title.left(kMaxCaptionLength), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

QString fatal_text(const ErrorInfo& error, const QString& module_name) {
    QString message = QString::fromStdString(error.message);
    const QString period = message.endsWith(u'.') ? QString() : QStringLiteral(".");
    const QString location = error.location.empty() ? QStringLiteral("?") : QString::fromStdString(error.location);
    return QStringLiteral("Exception ") + QString::fromStdString(error.class_name).left(kMaxClassNameLength) +
           QStringLiteral(" in\nmodule ") + module_name + QStringLiteral(" at ") + location +
           QStringLiteral(".\n") + message + period + QStringLiteral("\n");
}

void show_fatal_box(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setObjectName(QStringLiteral("FatalBox"));
    box.exec();
}

}  // namespace gestavo
