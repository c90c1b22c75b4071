#pragma once

#include <QString>

class QLayout;
class QPushButton;
class QWidget;

// What every window laid over the selling window (and the login windows) does the same
// way: its edition sheet, its place over AppProperty::MainWin, borrowing the one shared
// on-screen keyboard and giving it back, and closing back to the scan field.
//
// A new popup uses it like this:
//
//   MemberPicker::MemberPicker(QWidget *parent) : QWidget(parent), ui(new Ui::MemberPicker)
//   {
//       ui->setupUi(this);
//       // C_popup.qss or F_popup.qss; an unreadable sheet shows the message and quits.
//       const QString sheet = Popup::editionStyleSheet("popup", "打开样式表失败，软件将关闭");
//       ui->TitleWidget->setStyleSheet(sheet);
//       // Child of the selling window; fills it (taking "mainLayout") while it is maximised.
//       Popup::placeOverMainWin(this, ui->mainLayout);
//   }
//   void MemberPicker::on_showKeyBoard_clicked() { Popup::borrowKeyBoard(this); }
//   void MemberPicker::on_btnback_clicked() { Popup::closeToScanBarcode(this); }
//
// The keyboard is never deleted with a window that borrowed it: a window that goes without
// giving it back has it taken off first.
namespace Popup {

// The text of the edition's sheet "<name>.qss" (see Edition::styleSheetPath). When it cannot
// be read the text is empty; with a failureMessage the cashier is told so and the
// application is asked to quit (the caller goes on with the empty sheet).
QString editionStyleSheet(const QString &name, const QString &failureMessage = QString());

// The colour of the edition's popup title bars.
QString editionTitleColour();
// The sheet of a popup's close button on a title bar of the given colour: the edition's
// close picture, and its hover picture.
QString closeButtonSheet(const QString &background);

// The scroll bar of the program's lists (a vertical bar with the checkout's arrows).
QString listScrollBarSheet();
// The scroll bars of the return windows' tables (both directions, the checkout's arrows).
QString tableScrollBarSheet();
// Paging buttons: each enabled, with its usable or greyed picture, as there is a page that way.
void setPageButtons(QPushButton *prev, QPushButton *next, bool hasPrev, bool hasNext);

// Makes popup a child of AppProperty::MainWin, centred over it (a 1024 x 768 window covers
// it). While the selling window is maximised (AppProperty::maxMinValue 1) the popup takes
// the selling window's size and, when given, outerLayout becomes its own layout so that
// its contents stretch. Without a selling window the popup is left where it is.
void placeOverMainWin(QWidget *popup, QLayout *outerLayout = nullptr);

// Readies host to hold the shared keyboard: what hands the keyboard back when host is
// deleted. A keyboard made as host's child after this needs no move (see hostKeyBoard).
void guardKeyBoardHost(QWidget *host);
// Makes host the parent of the shared keyboard without showing it (the keyboard keeps its
// position and size in the new parent).
void hostKeyBoard(QWidget *host);
// hostKeyBoard, then shows and raises the keyboard and hides host's "showKeyBoard" button.
void borrowKeyBoard(QWidget *host);
// Takes the keyboard off host (setParent(nullptr), which hides it) when host, or one of
// its children, holds it.
void returnKeyBoard(QWidget *host);

// Gives the keyboard back, puts the focus on the selling window's "scanBarcode" field and
// deletes popup later.
void closeToScanBarcode(QWidget *popup);

// The pickers' close (product picker, member look-up): the opener's scan field gets the
// focus ("scanBarcode" when the opener is the selling window, else the return window's
// "scanBarcodeOrBillNo"), then popup is deleted later.
void closeToOpenerScanField(QWidget *popup);

} // namespace Popup
