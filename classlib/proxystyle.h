// SPDX-License-Identifier: GPL-3.0-or-later
// One style of a class for every widget that asks for it: a proxy of the
// application's style, made when first asked for, owned by the application
// object, and made again for a new one.
#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QStyle>

namespace gestavo {

template <class Style>
QStyle* application_proxy_style() {
    static QPointer<Style> style;
    if (!style) {
        style = new Style();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace gestavo
