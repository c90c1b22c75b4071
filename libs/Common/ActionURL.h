#pragma once
#include <QString>

// Back-office addresses and message actions. They are settings, read once from
// "cashier.ini" beside the executable (group [ActionURL]); the values below are only the
// defaults written into that file when it has none.
class ActionURL
{
public:
    static QString HOST;
    static QString IPHOST;
    static QString BS_URL;                 // web back office, no trailing slash
    static QString PRODUCT_ACTION;         // product web site, ends with a slash
    static QString PUSHMESSAGE_ACTION;
    static QString SMSPUSHMESSAGE_ACTION;
    static QString UPDATESTOCK_ACTION;
    static QString EDITPWD_ACTION;
    // The development test set-up's address: when IPHOST names it, the main window does not
    // stay on top (of the debugger). Empty = no such set-up.
    static QString DEVELOPMENT_HOST;

    // Reads the addresses from the settings file in the given folder. The defaults of
    // addresses the file lacks are added to it on QThreadPool::globalInstance(), not on the
    // caller's thread (see the source).
    static void load(const QString &homeDir);
};
