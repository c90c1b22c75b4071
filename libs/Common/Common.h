#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QUrl>

class QLineEdit;
class QWidget;
class KolvarineConfirm;
class KolvarineAlert;
class LoadingForm;

// Helpers every window uses: message boxes, number texts, input restrictions, checks,
// permissions and the store's settings.
class Common
{
public:
    // ---- message boxes (all go through DialogDriver, which tests replace) ----
    // Passing notice over parent: 1 success, 2 refusal or input warning, 3 failure.
    static void banner(int kind, const QString &text, QWidget *parent = nullptr);
    // Modal message; 1 when acknowledged.
    static int alert(const QString &text);
    // Modal question; 1 = the first button, 0 = the second button or closed.
    static int confirm(const QString &text);
    static int confirm(const QString &text, const QString &yesText, const QString &noText);
    // A question whose second button is the safe answer ("back", "check first"): that button is
    // the default, so Return answers it as Escape does. 1 = the first button.
    static int confirmBackDefault(const QString &text, const QString &yesText, const QString &backText);
    // Non-modal question laid over the active window (signals ok_sig, cancel_sig, close_sig).
    static KolvarineConfirm *confirm4class(const QString &text, const QString &okText,
                                           const QString &cancelText);
    // Non-modal message, shown at once.
    static KolvarineAlert *alert4class(const QString &text);
    // A new busy box showing the text; the caller deletes it with deleteLater.
    static LoadingForm *loadding(const QString &text);

    // ---- numbers ----
    // Money text: "." as decimal point, always a ".", no grouping, reads back as the number.
    static QString formatNumber(double value);
    // Fixed decimals ("12.50" for 12.5 with 2).
    static QString formatNumberByDigit(double value, int digits);
    // Drops the trailing zeros (and a bare point) of a number text: "2.50" -> "2.5", "3.00" -> "3".
    static QString complexRound(const QString &numberText);
    // A bill's "payType": the digits of the tenders it took, stored value (3), cash (1), card
    // (2), Alipay (4), WeChat (5), in that order.
    static QString payTypeDigits(bool cash, bool bank, bool valueCard, bool alipay, bool weChat);
    // The stock split over a unit and the main unit: "2箱6个".
    static QString UnitMod(double stock, double ratio, const QString &unitName,
                           const QString &mainUnitName);

    // ---- input restrictions on line edits ----
    // n is the number of whole digits allowed (6, 7 or 9); two decimals.
    static void setLineEditInputNumber(QLineEdit *edit, int n);
    // Counts: n whole digits, decimals as AppProperty::CountPlace.
    static void setCountLineEditNumber(QLineEdit *edit, int n);
    // A discount rate: 0 to 10 with one decimal.
    static void setLineEditInputNumber2(QLineEdit *edit);
    static void clearLineEditValidator(QLineEdit *edit);

    // ---- checks on whole texts ----
    static bool validatorNum(const QString &text);          // digits only
    static bool validatorNum1(const QString &text);         // a decimal number
    static bool validatorNumOrLetter(const QString &text);  // letters and digits
    static bool validatorMoney(const QString &text);        // an amount not above one billion
    static bool validatorChinese(const QString &text);      // holds Chinese characters

    // Rich text with every occurrence of key marked (escaped, case-insensitive).
    static QString HighLightWord(const QString &text, const QString &key);
    static QString HighLightWord(const QString &text, const QString &key, const QString &colour);

    // ---- permissions, settings and store data ----
    static bool isPermByCode(const QString &code);
    static QString getSysConfigValueByCode(const QString &code);
    // The print settings of the logged-in store and user (empty when the back office has
    // none); when the back office is not reached, the copy kept by PrintSettingCopy.
    static QJsonObject getPrintSet();
    static QJsonObject queryNoCodeProduct();
    static void queryNoCodeProduct(QJsonObject &product);
    static void updateScaleConfig();
    static void insertLogo(const QString &type, const QString &action, const QString &contactId,
                           const QString &contactName, const QString &extra);
    static void OpenWeb(const QUrl &url);
    // Writes a Code 128 picture of code to path; dark bars on a light ground.
    static bool BarCodeBMP(const QString &code, const QString &path, const QString &symbology);
};
