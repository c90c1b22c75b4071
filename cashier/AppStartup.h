#pragma once

#include <QString>
#include <functional>
#include <memory>

class EmbeddedBackOffice;
class OfficeLink;
class QTranslator;

// The font family text that style sheets put after a size in a "font:" declaration:
// the family name between double quotes.
extern const QString fontFamily;

// Program-wide globals: AppProperty::HomeDir (the executable's folder, forward slashes)
// and the cookie jar shared by the network code.
void initAppGlobals();

// The folders the program writes into (assets, logs, Dump), made when missing; called by
// initAppGlobals before the login window copies its database into assets.
void createProgramFolders(const QString &homeDir);

// The keystroke guard on the application (once), knowing the store's shortcut keys as the
// selling window matches them: a held one never repeats its command.
void installStrokeGuard();

// The one on-screen keyboard, hidden, as a child of AppProperty::LoginWin at (3, 450),
// 1024 x 315.
void createKeyBoard();

// The tray icon, once; it hides itself when the application is about to quit.
void createSystemTray();

// What the program does when it is about to end (quit, restart, logout): no request
// reaches the back office any more (those inside it are waited for), the synchronisation
// and download threads are asked to stop and joined, the request workers finish, all
// within msecs. True when everything ended in time.
bool endBackgroundWork(int msecs);

// Makes the embedded back office, with its data in dataDir, the broker's channel. The
// returned object must outlive every request.
std::unique_ptr<EmbeddedBackOffice> installEmbeddedBackOffice(const QString &dataDir);

// When dataDir's cashier.ini names a served back office ([BackOffice] Url), makes the link
// to it the broker's channel and returns it (it must outlive every request); else returns
// null and changes nothing. Settings the link refuses leave the office out of reach, with
// the reason. A session the office ends takes the till back to the login (see
// sessionEndedAtOffice).
std::unique_ptr<OfficeLink> installOfficeLink(const QString &dataDir);

// The office ended the login's session: on the GUI thread, once, the cashier is told why
// and the program goes back to the login, as the settings' logout does. Documents the till
// keeps stay kept and go out after the next login.
void sessionEndedAtOffice(const QString &message);

// Answers the password-change address inside the program, through the broker (the demo
// runs without a web back office). installEmbeddedBackOffice and installOfficeLink call it.
void installPasswordHandOver();

// Applies the "cp936" locale code page when file names under homeDir survive it (see the
// definition); returns the name of the locale codec in force afterwards.
QString applyLocaleCodec(const QString &homeDir);

// Loads and installs Qt's compiled-in Chinese translation; false when it is missing.
bool installQtTranslation(QTranslator &translator);

// Lets the family named in the style sheets render with a CJK font of this system.
void installFontSubstitutes();
