#include "SaleReturnOpener.h"

#include <QDebug>
#include <QWidget>

namespace {

std::function<QWidget *(const QString &, QWidget *)> &replacement()
{
    static std::function<QWidget *(const QString &, QWidget *)> opener;
    return opener;
}

} // namespace

QWidget *SaleReturnOpener::open(const QString &saleId, QWidget *parent)
{
    if (replacement())
        return replacement()(saleId, parent);
    // TODO: the return window AddSaleReturnBySale (cashier/SaleReturn/) is not in this
    // branch yet; once it is: `return new AddSaleReturnBySale(saleId, parent);`.
    qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "return window not available for" << saleId;
    return nullptr;
}

void SaleReturnOpener::setOpener(std::function<QWidget *(const QString &, QWidget *)> opener)
{
    replacement() = std::move(opener);
}
