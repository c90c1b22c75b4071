#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

// A bare till for the keyboard tests: a 1024 x 768 window with the selling window's barcode
// field "scanBarcode". Whatever a test adds to it before open() comes up with it.
struct TillWindow {
    QWidget window;
    QLineEdit *scan;

    TillWindow() : scan(new QLineEdit(&window))
    {
        window.resize(1024, 768);
        scan->setObjectName(QStringLiteral("scanBarcode"));
    }

    // Shown, the active window, the keys in the barcode field; false where that did not come.
    bool open()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.activateWindow();
        if (!QTest::qWaitFor([this] { return window.isActiveWindow(); }))
            return false;
        scan->setFocus();
        return QTest::qWaitFor([this] { return QApplication::focusWidget() == scan; });
    }
};
