#pragma once

#include "TestSeam.h"

#include <QString>
#include <functional>

class QWidget;

// Starts a return against a sale bill from the sales query: the return window with that
// bill, laid over the query. The window answers with its signal addSaleReturnOver(), which
// the query connects. Null when no return window could be opened.
class SaleReturnOpener
{
public:
    static QWidget *open(const QString &saleId, QWidget *parent);

private:
    // What opens instead while set (tests).
    static void setOpener(std::function<QWidget *(const QString &, QWidget *)> opener);
    friend struct TestSeam<SaleReturnOpener>;
};
