// Small helpers shared by the component tests.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <vector>

#include <QTest>
#include <QWidget>

#include "classlib/application.h"
#include "classlib/control.h"

namespace gestavo::test {

inline DefValue ident(const char* name) {
    DefValue v;
    v.kind = DefValue::Kind::Ident;
    v.text = name;
    return v;
}
inline DefValue number(std::int64_t n) {
    DefValue v;
    v.integer = n;
    return v;
}
inline DefValue text(const char* t) {
    DefValue v;
    v.kind = DefValue::Kind::String;
    v.text = t;
    return v;
}

// Names a parameterised test after its case's `what`, as gtest allows.
struct NameFromWhat {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};

// Counts a control's change events and remembers their senders.
struct ChangeLog {
    std::vector<TObject*> senders;
    TNotifyEvent handler() {
        return [this](TObject* sender) { senders.push_back(sender); };
    }
    int count() const { return static_cast<int>(senders.size()); }
};

// Records errors that reach the error report instead of showing a box.
class ErrorRecorder {
public:
    ErrorRecorder() {
        Application->OnException = [this](const ErrorInfo& e) { errors.push_back(e); };
    }
    ~ErrorRecorder() { Application->OnException = nullptr; }
    std::vector<ErrorInfo> errors;
};

// A top-level window to hold a control under test.
class Host : public QWidget {
public:
    Host() { resize(400, 300); }
    // Shown and active, so that focus works as on a desktop.
    void ShowActive() {
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

// The widgets that Tab visits after `from`, in order, up to `count`.
inline std::vector<QWidget*> tab_stops_after(QWidget* from, int count) {
    std::vector<QWidget*> stops;
    for (QWidget* w = from->nextInFocusChain(); w != from && static_cast<int>(stops.size()) < count;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) stops.push_back(w);
    return stops;
}

}  // namespace gestavo::test
