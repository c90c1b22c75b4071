#pragma once

// The tests' view of the settlement dialog (see TestSeam.h): the tenders it has chosen and
// what it read from the request it was handed.
#include "Sale/Checkout.h"
#include "MoneyRules/CheckoutMath.h"
#include "TestSeam.h"

template <>
struct TestSeam<Checkout>
{
    // The chosen tenders as the payment record's digits ("1" cash, "2" bank card, ...).
    static QString tenders(const Checkout &c)
    {
        return CheckoutMath::payTypeDigits(c.cashSelected, c.bankSelected, c.valueCardSelected,
                                           c.alipaySelected, c.weChatSelected);
    }
    static bool groupPay(const Checkout &c) { return c.groupPay; }
    static double cashTyped(const Checkout &c) { return c.cashTyped; }
    static bool printing(const Checkout &c) { return c.printAfterCheckout; }
    static QStringList activityIds(const Checkout &c) { return c.activityIdList; }
    static double usableBalance(const Checkout &c) { return c.usableBalance; }
    static double memberBalance(const Checkout &c) { return c.memberBalance; }
    static QString clientId(const Checkout &c) { return c.clientId; }
    static QString clientCode(const Checkout &c) { return c.clientCode; }
    static QString clientName(const Checkout &c) { return c.clientName; }
    static QString isOpenWeChat(const Checkout &c) { return c.isOpenWeChat; }
};
