#pragma once

#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"

#include <QString>

// A counter as the login window finds it on a first start: a fresh home with the shipped
// login database, a scripted back office and answered message boxes.
struct LoginCounter {
    TestHome home;
    ScriptedDialogs dialogs;
    ScriptedBackOffice office;
    QString loginDb;

    LoginCounter()
    {
        office.install();
        loginDb = home.createLoginDb();
    }
};
